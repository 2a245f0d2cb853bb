#pragma once

#include <QString>

#include <optional>

// The version an installed release names beside its resources (share/quenvale/version), else the
// version as built ("0.0.0" when the build set none).
QString appVersion();
// The build number, when the build set one (QUENVALE_BUILD_NUMBER).
std::optional<QString> appBuildNumber();
