# Native libraries of the Linux facilities. Only .cpp files in this folder include their headers.
pkg_check_modules(QV_NATIVE REQUIRED IMPORTED_TARGET x11 x11-xcb xcb-xkb xtst xi xdamage atspi-2 gobject-2.0 libpulse sndfile samplerate hunspell
                  libsecret-1 wayland-client xkbcommon)
find_library(CLD2_LIBRARY NAMES cld2 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
set(QV_PLATFORM_LINUX_DEPS PkgConfig::QV_NATIVE ${CLD2_LIBRARY} Qt6::DBus)
# GLib's pkg-config flags add -pthread/-D_REENTRANT, which would make the shared precompiled header
# unusable here; Threads::Threads (linked through qv_platform) already gives the same at link time.
get_target_property(_qv_native_options PkgConfig::QV_NATIVE INTERFACE_COMPILE_OPTIONS)
if(_qv_native_options)
  list(FILTER _qv_native_options EXCLUDE REGEX "^(-D_REENTRANT|-pthread)$")
  set_target_properties(PkgConfig::QV_NATIVE PROPERTIES INTERFACE_COMPILE_OPTIONS "${_qv_native_options}")
endif()

# The client code of the Wayland protocols the facilities speak, made by wayland-scanner from their descriptions.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
set(QV_WAYLAND_GENERATED)
foreach(_protocol virtual-keyboard-unstable-v1 wlr-foreign-toplevel-management-unstable-v1)
  set(_xml ${CMAKE_CURRENT_LIST_DIR}/protocols/${_protocol}.xml)
  set(_header ${CMAKE_CURRENT_BINARY_DIR}/wayland/${_protocol}-client-protocol.h)
  set(_code ${CMAKE_CURRENT_BINARY_DIR}/wayland/${_protocol}-protocol.c)
  add_custom_command(OUTPUT ${_header} ${_code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/wayland
    COMMAND ${WAYLAND_SCANNER} client-header ${_xml} ${_header}
    COMMAND ${WAYLAND_SCANNER} private-code ${_xml} ${_code}
    DEPENDS ${_xml} VERBATIM)
  # Compiled through WaylandProtocols.cpp.
  set_source_files_properties(${_code} PROPERTIES HEADER_FILE_ONLY ON)
  list(APPEND QV_WAYLAND_GENERATED ${_header} ${_code})
endforeach()
