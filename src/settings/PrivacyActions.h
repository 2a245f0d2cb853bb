#pragma once

#include "core/FileFault.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class SettingsPrivacyData;
class TranscriptionHistoryStore;
class UserDefaults;

// The Data and Privacy page's operations that a test can run without the page.
namespace PrivacyActions {

// Share Data (true) or Private (false). Private turns session sync off, withdraws the consent and
// empties the queue of sessions not yet sent.
void setPrivacyMode(bool share, UserDefaults& defaults, SettingsPrivacyData& data);
// The review switch: on only while sharing; on sends what waits, off empties the queue. Answers the value stored.
bool setSessionSync(bool on, UserDefaults& defaults, SettingsPrivacyData& data);

struct ClearOutcome {
    bool ok = false;
    QString failure;
};
// Removes the account's history and its archived audio (blocking: run it off the main thread), then checks
// that both are gone. The lifetime statistics stay.
[[nodiscard]] ClearOutcome clearLocalHistory(const UserDefaults& defaults, TranscriptionHistoryStore& store);

// "Quenvale-impronta-vocale-yyyy-MM-dd.json", whatever the language and region.
[[nodiscard]] QString suggestedImprintFileName(const QDate& date);
struct ExportOutcome {
    bool ok = false;
    QString failure; // "unavailable", or the system's words for the log
    FileFault::Kind fault = FileFault::Kind::other; // the cause, for the user
};
// Writes the imprint atomically; none (this build cannot make one) or a failed write is a failure.
[[nodiscard]] ExportOutcome exportVoiceImprint(const std::optional<QByteArray>& imprint, const QString& path);

} // namespace PrivacyActions
