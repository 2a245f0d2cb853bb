#pragma once

#include "core/SettingsKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

class NotchedScreen;
class UserDefaults;

// One release note: its identity is the version.
struct WhatsNewEntry {
    QString version;
    QString date; // month and year, translated
    QString title;
    QStringList bullets;
};

// The release notes built into the program, newest first, and when the user has seen them. The seen
// version is kept under whatsNewLastSeenVersion (global, not per account).
namespace WhatsNewNotes {

inline const QString lastSeenKey = SettingsKeys::whatsNewLastSeenVersion.name();

// Built anew at each call, in the current UI language; shown in this order, never sorted. The notes about the
// notch are left out where the screens have none.
[[nodiscard]] QList<WhatsNewEntry> whatsNewEntries(const NotchedScreen& screens);
// The first entry's version; the program's own version when the list is empty.
[[nodiscard]] QString newestVersion(const QList<WhatsNewEntry>& entries, const QString& appVersion);
// Versions are compared as exact text: an older, newer or malformed stored value is unseen too.
[[nodiscard]] bool isUnseen(const QString& storedVersion, const QString& newest);

// Whether the notes for these screens hold a version the defaults have not stored as seen.
[[nodiscard]] bool hasUnseenWhatsNew(const UserDefaults& defaults, const NotchedScreen& screens);
// Stores the newest version as seen (each time the panel is shown); a failed write is silent.
void markSeen(UserDefaults& defaults, const NotchedScreen& screens);

} // namespace WhatsNewNotes
