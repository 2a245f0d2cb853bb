/*
 * Checks what happens to the history and the lifetime counters when the program starts or the
 * account changes, and how the insights are put together from them. An account change first moves
 * the history to the account's file, then starts the pull of the other devices' counters; the
 * warm-up is drained before new dictations are counted. The later tests feed the insights loader
 * from fake sources, merging this device's counters with a cache file of the others'. They also
 * check that a result is delivered through the event loop, and only while its context object
 * lives.
 */
#include "history/HistoryAccount.h"
#include "core/AccountToken.h"

#include "HistoryTestSupport.h"
#include "history/HistoryStores.h"
#include "history/InsightsLoader.h"
#include "history/LifetimePayload.h"
#include "history/LifetimeStatsStore.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/FakeInsightsSources.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QUuid>

namespace {
// A fixed moment, so the insights tests do not depend on the day they run; in Rome it is 10:00 on
// the same date.
const QDateTime base = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
const QTimeZone rome("Europe/Rome");

QString freshFolder()
{
    // A new random name for each call keeps the stores of different tests, and of two accounts in
    // one test, off each other's files.
    const QString folder
        = QDir(testHome())
              .filePath(QStringLiteral("data/Quenvale/users/") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    return folder;
}

qint64 dictations(const LifetimeStats& stats)
{
    return qint64(LifetimeStats::total(stats, LifetimeStats::Counter::dictations));
}
} // namespace

TEST(HistoryAccount, TheLaunchCountsTheWholeHistoryBeforeTheFirstDictation)
{
    // The account's history holds three dictations and there is no counter file yet (or it was set aside).
    const QString folder = freshFolder();
    const QString accountFile = QDir(folder).filePath(QStringLiteral("history.jsonl"));
    {
        // The seeding store lives only in this block, so the store under test finds the three
        // records in the file and not in shared memory.
        TranscriptionHistoryStore seed(accountFile);
        for (int i = 0; i < 3; ++i)
            seed.append(recordAt(base.addDays(-10 + i)));
    }
    // The store was read early, while another account's file was current.
    TranscriptionHistoryStore history(QDir(freshFolder()).filePath(QStringLiteral("history.jsonl")));
    // Reading here makes the store load the wrong, empty file first; the account change must make
    // it let go of that.
    EXPECT_TRUE(history.records().empty());
    // The stores refer to one another by plain pointer, so the history is declared first and
    // destroyed last.
    LifetimeStatsStore stats([folder] { return folder; }, &history);

    // Steps that note what they are asked, and the history's file when the pull starts.
    class NotedSteps final : public AccountSwitchSteps {
    public:
        NotedSteps(QStringList& transcript, const QString& accountFile, TranscriptionHistoryStore& history)
            : m_transcript(transcript)
            , m_accountFile(accountFile)
            , m_history(history)
        {
        }
        QString historyFile() override
        {
            m_transcript << QStringLiteral("file");
            return m_accountFile;
        }
        // The file is asked for at the moment of the call, so the transcript shows whether the
        // history had already moved when the pull began.
        void startPull() override { m_transcript << QStringLiteral("pull ") + m_history.fileURL(); }

    private:
        QStringList& m_transcript;
        QString m_accountFile;
        TranscriptionHistoryStore& m_history;
    };
    // Declared before the account, because the steps inside it keep a reference to this list.
    QStringList transcript;
    HistoryAccount account({ &history, &stats, std::make_shared<NotedSteps>(transcript, accountFile, history) });
    account.launchedOrAccountChanged();
    EXPECT_EQ(transcript, (QStringList { "file", "pull " + accountFile }));
    // The three old records have to be counted before the next one is appended, or the new one
    // could be counted twice: once with the history and once by record().
    stats.drainWarmUp();

    // The first dictation after the launch adds to the three, it does not replace them.
    const auto now = QDateTime::currentDateTimeUtc();
    history.append(recordAt(now));
    stats.record(recordAt(now), rome);
    // An empty job on the store's queue waits for the recording queued before it, so the load that
    // follows sees its result.
    stats.queue().sync([] {});
    LifetimeStats onDisk;
    stats.queue().sync([&] { onDisk = stats.load({}, rome); });
    // Three from the seeded file plus the one recorded after the launch.
    EXPECT_EQ(dictations(onDisk), 4);
}

// Without steps the account's change leaves the history on its file, pulls nothing and says so.
TEST(HistoryAccount, WithoutStepsTheHistoryKeepsItsFile)
{
    const QString file = QDir(freshFolder()).filePath(QStringLiteral("history.jsonl"));
    TranscriptionHistoryStore history(file);
    const QString folder = freshFolder();
    LifetimeStatsStore stats([folder] { return folder; }, &history);
    // Taken before the change, whose log line is the one awaited below.
    const LogMark mark;
    HistoryAccount account({ &history, &stats, nullptr });
    account.launchedOrAccountChanged();
    stats.drainWarmUp();
    EXPECT_EQ(history.fileURL(), file);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("contatori degli altri dispositivi non chiesti")));
}

// The program's stores are one: the counters, the insights and what follows the account read the history the
// bundle holds, so a dictation appended to it is counted and shown.
TEST(HistoryAccount, TheProgramsStoresReadOneHistory)
{
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    stores.account->launchedOrAccountChanged();
    stores.stats->drainWarmUp();
    const InsightsLoader::Sources sources = InsightsLoader::of(stores);
    // The standard settings may already lead to a history with records in it, so the test compares
    // growth from here instead of fixed totals.
    const size_t shown = sources->records().size();
    const qint64 counted = dictations(stores.stats->snapshot(rome));

    // Nothing calls record() here, unlike in the first test: the append alone must raise both the
    // records shown and the counters.
    stores.history->append(recordAt(QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(sources->records().size(), shown + 1);
    EXPECT_EQ(dictations(stores.stats->snapshot(rome)), counted + 1);
    EXPECT_EQ(dictations(sources->localStats()), counted + 1);
    EXPECT_EQ(stores.history->fileURL(), TranscriptionHistoryStore::accountHistoryFile(UserDefaults::standard()));
}

namespace {
class InsightsLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the path is set; no cache file exists until a test writes one.
        remoteFile = QDir(freshFolder()).filePath(QStringLiteral("lifetime-remote.json"));
        local.days.insert(QStringLiteral("2025-03-13"), LifetimeStats::Day {});
        local.days[QStringLiteral("2025-03-13")].words = 100;
        local.days[QStringLiteral("2025-03-13")].dictations = 2;
        local.apps.insert(QStringLiteral("geary"), 2);
        auto read = std::make_shared<FakeInsightsSources>();
        read->readRecords = [] { return std::vector<TranscriptionRecord> { recordAt(base) }; };
        // The lambdas read the fixture's fields when they are called, so a test can still change
        // the fields after SetUp.
        read->readLocalStats = [this] { return local; };
        read->readRemoteCacheFile = [this] { return remoteFile; };
        sources = read;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void writeRemote(const QByteArray& bytes) const { ASSERT_TRUE(writeFileAtomically(remoteFile, bytes)); }

    QString remoteFile;
    LifetimeStats local;
    InsightsLoader::Sources sources;
};
} // namespace

TEST_F(InsightsLoading, AddTheOtherDevicesFromTheCacheFile)
{
    LifetimePayload remote;
    LifetimeDayWire day;
    day.words = 250;
    day.dictations = 3;
    // The same day as in the local counters, so the two must be added up: 100 + 250 words and 2 +
    // 3 dictations.
    remote.days.insert(QStringLiteral("2025-03-13"), day);
    remote.apps.insert(QStringLiteral("org.mozilla.thunderbird"), 3);
    writeRemote(*remote.encode());

    const InsightsData data = InsightsLoader::compute(sources, rome, base);
    EXPECT_EQ(data.totalWords, 350);
    EXPECT_EQ(data.totalDictations, 5);
    // The two devices name different apps, yet both are mail programs, so the breakdown below has
    // a single category.
    EXPECT_EQ(data.distinctApps, 2);
    ASSERT_EQ(data.appBreakdown.size(), 1);
    EXPECT_EQ(data.appBreakdown[0].category, InsightsData::AppCategory::email);

    // Without a cache file, or with one that does not decode, this device's counters stand alone.
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
    };
    // The second file is valid JSON, but its days are a number where a map is expected.
    const Case cases[] = { { "missing", std::nullopt }, { "not a payload", QByteArray(R"({"days":3})") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the merge above or the previous case wrote; otherwise "missing" would still
        // find a file.
        QFile::remove(remoteFile);
        if (c.file)
            writeRemote(*c.file);
        EXPECT_EQ(InsightsLoader::mergedWithRemote(local, remoteFile), local);
        // The total is the counters' 100 words; the one record in the sources, two words long,
        // does not add to it.
        EXPECT_EQ(InsightsLoader::compute(sources, rome, base).totalWords, 100);
    }
}

TEST_F(InsightsLoading, LoadDeliversOnTheMainThreadUnlessTheContextIsGone)
{
    // The loads run in order: once the second is delivered, the first has had its turn.
    auto gone = std::make_unique<QObject>();
    bool late = false;
    InsightsLoader::load(sources, gone.get(), rome, base, [&](InsightsData) { late = true; });
    // The context goes before the event loop has run, so the first result has nobody left to be
    // delivered to.
    gone.reset();
    QObject context;
    std::optional<InsightsData> delivered;
    InsightsLoader::load(sources, &context, rome, base, [&](InsightsData data) { delivered = std::move(data); });
    // Delivery needs the event loop to turn. The limit on spins lets a lost delivery fail the test
    // instead of hanging it.
    for (int spins = 0; spins < 200000 && !delivered; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->totalWords, 100);
    EXPECT_FALSE(late);
}
