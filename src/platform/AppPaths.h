#pragma once

#include <QString>

// XDG homes of the program's folders.
// The Application Support folder: $XDG_DATA_HOME/Quenvale (default ~/.local/share/Quenvale).
QString applicationSupportDirectory();
// The log folder: $XDG_STATE_HOME/Quenvale (default ~/.local/state/Quenvale).
QString logsDirectory();
// The caches folder: $XDG_CACHE_HOME/Quenvale.
QString cachesDirectory();
// The configuration folder holding defaults.json: $XDG_CONFIG_HOME/Quenvale.
QString configDirectory();
// The temporary folder ($TMPDIR or /tmp).
QString temporaryDirectory();
// Resources shipped with the program: QUENVALE_RESOURCES when set, ../share/quenvale beside the
// executable when installed, else resources/ of the source tree.
QString resourcesDirectory();
// The user's home folder.
QString homeDirectory();
