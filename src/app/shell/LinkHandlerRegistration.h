#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The browser hands the sign-in's return link (quenvale://auth#…) to the desktop, which starts whatever
// the user's desktop-entry database names for x-scheme-handler/quenvale. A program run from a checkout or
// a per-user folder is in no such database: at start it writes its own entry and names it the default.
namespace LinkHandlerRegistration {

inline constexpr char schemeType[] = "x-scheme-handler/quenvale";
inline constexpr char entryId[] = "quenvale.desktop";

// The entry that starts the program at programPath with the link as its argument.
[[nodiscard]] QByteArray entry(const QString& programPath);
// The Exec value for programPath: quoted only where the path needs it, so that simple openers that
// split on blanks still find the program.
[[nodiscard]] QString execLine(const QString& programPath);

// The entry id a mimeapps.list names as the default for the type; none when it names none.
[[nodiscard]] std::optional<QString> defaultFor(const QByteArray& mimeapps, const QString& type);
// The mimeapps.list with the type's default set to the entry id, every other line kept.
[[nodiscard]] QByteArray withDefault(const QByteArray& mimeapps, const QString& type, const QString& entry);

// $XDG_DATA_HOME/applications/quenvale.desktop and $XDG_CONFIG_HOME/mimeapps.list.
[[nodiscard]] QString entryFile();
[[nodiscard]] QString mimeappsFile();

enum class Outcome { alreadyRegistered, registered, failed };
// Writes the entry and the default when either is missing or names something else (atomically, keeping
// the rest of mimeapps.list); a desktop-specific list that names another handler is set too. The
// reason of a failure goes to *error.
Outcome ensureRegistered(const QString& programPath, QString* error = nullptr);

} // namespace LinkHandlerRegistration
