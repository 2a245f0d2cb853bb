# Native libraries of the Linux facilities. Only .cpp files in this folder include their headers.
pkg_check_modules(QV_NATIVE REQUIRED IMPORTED_TARGET x11 xtst xi atspi-2 libpulse sndfile samplerate hunspell)
find_library(CLD2_LIBRARY NAMES cld2 REQUIRED)
set(QV_PLATFORM_LINUX_DEPS PkgConfig::QV_NATIVE ${CLD2_LIBRARY})
