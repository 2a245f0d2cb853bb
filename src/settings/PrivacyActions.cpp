/*
 * Carries out the privacy page's choices on the stored settings, the pending sessions and the
 * user's files. The two switches together keep one rule: session sync is on only while sharing is
 * on, and whenever it goes off the consent and the waiting sessions go with it. The file
 * operations report failure through their returned outcome.
 */
#include "settings/PrivacyActions.h"

#include "core/SettingsKeys.h"

#include "account/sync/SessionSyncConsent.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsPrivacyData.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace PrivacyActions {

void setPrivacyMode(bool share, UserDefaults& defaults, SettingsPrivacyData& data)
{
    writeSetting(defaults, SettingsKeys::shareWordsEnabled, share);
    setShareWordsEnabled(share, defaults);
    // Turning sharing on ends here: sync and its consent are not switched on along with it, but
    // need their own call to setSessionSync.
    if (share)
        return;
    setSessionSyncEnabled(false, defaults);
    setSyncConsentGiven(false, defaults);
    data.dropPendingSessions();
}

bool setSessionSync(bool on, UserDefaults& defaults, SettingsPrivacyData& data)
{
    const bool sharing = readSetting(defaults, SettingsKeys::shareWordsEnabled);
    // Asking for sync while sharing is off takes the same path as switching it off, so the caller
    // must show the returned value and not the one it asked for.
    const bool enabled = on && sharing;
    setSessionSyncEnabled(enabled, defaults);
    if (enabled) {
        // Consent is recorded before the waiting sessions are sent.
        grantSyncConsent(QDateTime::currentDateTime(), defaults);
        data.sendPendingSessions({});
    } else {
        setSyncConsentGiven(false, defaults);
        data.dropPendingSessions();
    }
    return enabled;
}

ClearOutcome clearLocalHistory(const UserDefaults& defaults, TranscriptionHistoryStore& store)
{
    store.clear();
    const QString audioFolder = QDir(userDataDirectory(defaults)).filePath(QStringLiteral("audio"));
    AudioArchive(audioFolder).deleteAll();
    // Success is judged by what is left on disk. Both deletions have been tried by now, so a
    // history file that remains does not mean the audio was kept; only the first leftover is
    // reported.
    if (QFileInfo::exists(store.fileURL()))
        return { false, QStringLiteral("history file still there") };
    if (QFileInfo::exists(audioFolder))
        return { false, QStringLiteral("audio folder still there") };
    return { true, {} };
}

QString suggestedImprintFileName(const QDate& date)
{
    // The C locale keeps the digits and the format the same on every system.
    return QStringLiteral("Quenvale-impronta-vocale-") + QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".json");
}

ExportOutcome exportVoiceImprint(const std::optional<QByteArray>& imprint, const QString& path)
{
    if (!imprint) {
        qv::log(QStringLiteral("impronta vocale: export fallito (non disponibile in questa versione)"));
        return { false, QStringLiteral("unavailable") };
    }
    FileError error;
    // The user chose the folder: one that is not there is a failure, never made on the way.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        error.text = QStringLiteral("no such folder: ") + QFileInfo(path).absolutePath();
    // A missing folder has already set the text, so the write is skipped.
    if (!error.text.isEmpty() || !writeFileAtomically(path, *imprint, error)) {
        qv::log(QStringLiteral("impronta vocale: export fallito (") + error.text + QStringLiteral(")"));
        return { false, error.text, FileFault::ofErrno(error.code) };
    }
    qv::log(QStringLiteral("impronta vocale esportata in ") + path);
    return { true, {} };
}

} // namespace PrivacyActions
