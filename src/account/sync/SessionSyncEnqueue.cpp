/*
 * Turns a finished dictation into a queue entry, stores it under the account that dictated it, and
 * only then asks for an upload, so the flush finds the session already queued.
 */
#include "account/sync/SessionSyncEnqueue.h"

#include "account/sync/SessionSyncQueue.h"
#include "core/AppInfo.h"
#include "platform/Log.h"

#include <QLocale>
#include <QUuid>

SyncSession makeSyncSession(const FinishedDictation& dictation, const QDateTime& now)
{
    SyncSession s;
    // The queue refuses an id it already holds, and remove() finds sessions by it, so each entry
    // gets its own.
    s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    s.timestamp = now.toUTC();
    s.rawWhisper = dictation.raw;
    s.finalText = dictation.finalText;
    s.appBundleID = dictation.target;
    s.appName = dictation.appName;
    s.locale = QLocale::system().name();
    s.appVersion = appVersion();
    s.corrected = dictation.corrected;
    s.editRatio = dictation.editRatio;
    return s;
}

bool enqueueSyncSession(const FinishedDictation& dictation, SessionSyncQueue& queue, const std::function<void()>& flush)
{
    // False also covers a failed write, where the queue may still hold the session in memory; no
    // upload is asked for then.
    if (!queue.append(makeSyncSession(dictation, QDateTime::currentDateTimeUtc()), dictation.scope))
        return false;
    qv::log(QStringLiteral("session-sync: sessione accodata (%1 in coda)").arg(queue.count()));
    if (flush)
        flush();
    return true;
}
