#pragma once

#include <QString>

// Starting the program when the user logs in: an XDG autostart entry, written and removed atomically.
namespace LaunchAtLogin {

// $XDG_CONFIG_HOME/autostart/quenvale.desktop
[[nodiscard]] QString autostartFile();
// The entry exists and is not hidden or switched off.
[[nodiscard]] bool isEnabled();
// The entry for the program at programPath.
[[nodiscard]] QByteArray entry(const QString& programPath);
// Writes or removes the entry; false with the reason when the file could not be changed.
bool setEnabled(bool on, QString* error = nullptr);

} // namespace LaunchAtLogin
