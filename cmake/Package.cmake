# The Debian package of the desktop program: `cpack -G DEB` in a build folder writes quenvale_<version>_<arch>.deb.
# It carries what `cmake --install` puts in place for the program (not the development backend), and declares
# the libraries the program links (read by dpkg-shlibdeps) and the programs it runs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenvale)
set(CPACK_PACKAGE_VENDOR Quenvale)
set(CPACK_PACKAGE_CONTACT "Quenvale <${QV_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Voice dictation into any application")
set(CPACK_PACKAGE_DESCRIPTION
    "Hold the dictation shortcut, speak, and the text appears, cleaned, in the application that has the keyboard focus.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs the program runs: the browser and mail client through xdg-open and xdg-email, audio conversion.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, ffmpeg")
# The microphone choice (pactl), agent terminals, the page titles' face and the language flags.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio-utils, tmux, fonts-ebgaramond, fonts-noto-color-emoji")
include(CPack)
