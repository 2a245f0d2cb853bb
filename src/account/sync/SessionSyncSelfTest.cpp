/*
 * Sends one made-up session from a temporary queue file through a real uploader to a mock
 * transport and condenses the outcome into a single PASS or FAIL line. The environment-gated entry
 * only searches that line for its marker, so the wording of the verdict is a contract between the
 * two functions. Queue, settings store and uploader live in nested scopes: the uploader ends
 * before the final count, and the stores end before their files are deleted.
 */
#include "account/sync/SessionSyncSelfTest.h"

#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "core/AppInfo.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUuid>

#include <semaphore>

namespace {
// A signed-in account that shares; the queue is on a fixed file, so its scope does not matter here.
class SelfTestAccount final : public SessionSyncAccount {
public:
    [[nodiscard]] std::optional<QString> token() const override { return QStringLiteral("selftest-token"); }
    [[nodiscard]] bool uploadAllowed() const override { return true; }
    [[nodiscard]] QString scope() const override { return QStringLiteral("anon"); }
};
} // namespace

bool runSessionSyncSelfTest(Scheduler& scheduler)
{
    if (qgetenv("QUENVALE_SYNC_SELFTEST") != "1")
        return true;
    return runSessionSyncScenario({ 200, std::nullopt }, scheduler).contains(QStringLiteral("SELFTEST: PASS"));
}

QString runSessionSyncScenario(MockSyncTransport::Result fallback, Scheduler& scheduler)
{
    qv::log(QStringLiteral("session-sync SELFTEST: avvio"));
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path
        = QDir::tempPath() + QStringLiteral("/quenvale-sync-selftest-") + uuid + QStringLiteral(".jsonl");
    // The counted upload reached no server: its time must not become the account's last sync.
    const QString defaultsPath = path + QStringLiteral(".defaults");
    QString verdict;
    {
        UserDefaults defaults(defaultsPath);
        SessionSyncQueue queue(path, 100, nullptr);
        SyncSession session;
        session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        session.timestamp = QDateTime::currentDateTimeUtc();
        session.rawWhisper = QStringLiteral("ciao mondo");
        session.finalText = QStringLiteral("Ciao mondo");
        session.appBundleID = QStringLiteral("com.test");
        session.appName = QStringLiteral("Test");
        session.locale = QLocale::system().name();
        session.appVersion = appVersion();
        queue.append(session);
        // Counted from the file, as the next start would find it: a queue kept only in memory is no queue.
        const int queued = SessionSyncQueue(path, 100, nullptr).count();

        SessionSyncUploader::Config config;
        config.queue = &queue;
        config.transport = std::make_shared<MockSyncTransport>(fallback);
        config.account = std::make_shared<SelfTestAccount>();
        config.batchSize = 50;
        // With a single attempt a refused batch ends the flush at once; judge never reaches the
        // scheduler.
        config.maxAttempts = 1;
        config.backoffBase = 0;
        config.uploadURL = QUrl(QStringLiteral("https://sync.invalid/api/sync/sessions"));
        config.defaults = &defaults;
        config.scheduler = &scheduler;

        // remaining starts at -1, a value no flush reports, so an outcome that never came cannot
        // pass for an empty queue.
        struct Observed {
            std::binary_semaphore done { 0 };
            int sent = 0;
            int remaining = -1;
        };
        // Shared with the completion, which may still run after the five-second wait has given up
        // and this function has moved on.
        auto observed = std::make_shared<Observed>();
        bool completed = false;
        {
            SessionSyncUploader uploader(std::move(config));
            uploader.flush([observed](int sent, int remaining) {
                observed->sent = sent;
                observed->remaining = remaining;
                observed->done.release();
            });
            completed = observed->done.try_acquire_for(std::chrono::seconds(5));
        }
        const int left = queue.count();
        // An answer of 200 gives queued 1, sent 1, remaining 0 and left 0: PASS. An answer of 500
        // leaves the session queued, so sent is 0, remaining and left are 1: FAIL. The observed
        // values are read only once completed is true, because the semaphore is what orders them
        // after the completion's writes.
        const bool pass = completed && queued == 1 && observed->sent == 1 && observed->remaining == 0 && left == 0;
        verdict = QStringLiteral("session-sync SELFTEST: %1 (accodate %2, inviate %3, residue %4)")
                      .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                      .arg(queued)
                      .arg(completed ? observed->sent : 0)
                      .arg(left);
        qv::log(verdict);
    }
    QFile::remove(path);
    QFile::remove(defaultsPath);
    QFile::remove(defaultsPath + QStringLiteral(".lock"));
    return verdict;
}
