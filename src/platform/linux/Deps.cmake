# Native libraries of the Linux facilities. Only .cpp files in this folder include their headers.
pkg_check_modules(QV_NATIVE REQUIRED IMPORTED_TARGET x11 xtst xi atspi-2 libpulse sndfile samplerate hunspell)
find_library(CLD2_LIBRARY NAMES cld2 REQUIRED)
set(QV_PLATFORM_LINUX_DEPS PkgConfig::QV_NATIVE ${CLD2_LIBRARY})
# glibc ignores _REENTRANT; dropping it keeps the shared precompiled header usable by everything linking here.
get_target_property(_qv_native_opts PkgConfig::QV_NATIVE INTERFACE_COMPILE_OPTIONS)
if(_qv_native_opts)
  list(REMOVE_ITEM _qv_native_opts -D_REENTRANT)
  set_target_properties(PkgConfig::QV_NATIVE PROPERTIES INTERFACE_COMPILE_OPTIONS "${_qv_native_opts}")
endif()
