#pragma once

#include <QString>
#include <QStringList>

// The configuration of a test's own D-Bus session bus: the session bus's rules without its service folders, so
// that a name nobody owns is never started from the machine's installed services (the desktop's portal, its
// keyring): a test talks to the peers it started itself, whatever the machine has installed. The services
// named in `activatable` (the settings store the accessibility bus keeps its switch in) are the only ones the
// bus may start, from the machine's own service files. The file is written once per process and set of
// services; its path for dbus-daemon --config-file.
[[nodiscard]] QString testBusConfiguration(const QStringList& activatable = {});
