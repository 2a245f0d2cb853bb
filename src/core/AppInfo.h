#pragma once

#include <QString>

#include <optional>

// The version an installed release names beside its resources (share/quenvale/version), else the
// version as built ("0.0.0" when the build set none).
QString appVersion();
// The build number an installed release names (share/quenvale/build), else the one the build set
// (QUENVALE_BUILD_NUMBER); none when neither did.
std::optional<QString> appBuildNumber();
