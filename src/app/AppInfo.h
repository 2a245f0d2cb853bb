#pragma once

#include <QString>

// The program's version as built.
QString appVersion();
