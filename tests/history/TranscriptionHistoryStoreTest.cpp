#include "core/SettingsKeys.h"
#include "history/TranscriptionHistoryStore.h"

#include "HistoryTestSupport.h"
#include "history/PrivateFiles.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

const QDateTime base = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

class HistoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QDir(testHome())
                     .filePath(QStringLiteral("data/Quenvale/users/") + QUuid::createUuid().toString(QUuid::Id128));
        path = QDir(folder).filePath(QStringLiteral("history.jsonl"));
    }
    QByteArray fileBytes() const { return readWholeFile(path).value_or("<missing>"); }
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(writeFileAtomically(path, bytes));
    }

    QString folder;
    QString path;
};

// What the store announced since the last take, one line a change: "appended 1", "replaced 1 from sync"…
class ChangeTranscript {
public:
    explicit ChangeTranscript(TranscriptionHistoryStore& store)
    {
        QObject::connect(&store, &TranscriptionHistoryStore::changed, &m_context,
            [this](const TranscriptionHistoryStore::Change& change) {
                static const char* const kinds[] = { "appended", "updated", "removed", "replaced", "cleared" };
                m_lines << QStringLiteral("%1 %2%3")
                               .arg(QString::fromLatin1(kinds[int(change.kind)]))
                               .arg(change.records.size())
                               .arg(change.local ? QString() : QStringLiteral(" from sync"));
            });
    }
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    QObject m_context;
    QStringList m_lines;
};
} // namespace

TEST_F(HistoryStore, PrunesByPositionAndByAgeOnAppend)
{
    TranscriptionHistoryStore store(path, 3, 30);
    // The oldest timestamp is appended last: count pruning drops by position, not by time.
    std::vector<TranscriptionRecord> appended;
    for (int i = 0; i < 3; ++i)
        appended.push_back(recordAt(base.addSecs(i)));
    appended.push_back(recordAt(base.addSecs(-60)));
    for (const auto& r : appended)
        store.append(r);
    auto ids = [&] {
        QStringList result;
        for (const auto& r : store.records())
            result.append(r.id);
        return result;
    };
    EXPECT_EQ(ids(), (QStringList { appended[1].id, appended[2].id, appended[3].id }));

    // Exactly 30 days older is kept, one second more is dropped.
    TranscriptionHistoryStore aged(path + QStringLiteral(".aged"), 2000, 30);
    const auto kept = recordAt(base);
    const auto dropped = recordAt(base.addSecs(-1));
    aged.append(dropped);
    aged.append(kept);
    aged.append(recordAt(base.addSecs(2592000)));
    const auto records = aged.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.front().id, kept.id);
}

TEST_F(HistoryStore, FileHoldsOneLinePerRecordAndSurvivesAReload)
{
    {
        TranscriptionHistoryStore store(path);
        store.append(recordAt(base, QStringLiteral("uno")));
        store.append(recordAt(base.addSecs(1), QStringLiteral("due")));
    }
    const QByteArray bytes = fileBytes();
    EXPECT_EQ(bytes.count('\n'), 2);
    EXPECT_TRUE(bytes.endsWith('\n'));
    TranscriptionHistoryStore reread(path);
    const auto records = reread.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].finalText, QStringLiteral("due"));
    EXPECT_EQ(reread.records(base).size(), 1u); // strictly later than since

    // Owner-only file in an owner-only folder.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(HistoryStore, UpdatesRemovalsAndWhatTheyAnnounce)
{
    const LogMark logWatch;
    TranscriptionHistoryStore store(path);
    ChangeTranscript changes(store);

    auto record = recordAt(base);
    record.id = record.id.toLower();
    store.append(record);
    EXPECT_EQ(changes.take(), QStringList { QStringLiteral("appended 1") });
    ASSERT_TRUE(store.find(record.id.toUpper()));

    // Two local updates within one millisecond get stamps n and n + 1.
    const QDateTime now = base.addSecs(10);
    auto edited = record;
    edited.finalText = QStringLiteral("ciao");
    ASSERT_TRUE(store.update(edited, false, now));
    ASSERT_TRUE(store.update(edited, false, now));
    EXPECT_EQ(store.find(record.id)->updatedAtMs, now.toMSecsSinceEpoch() + 1);
    EXPECT_EQ(changes.take(), (QStringList { QStringLiteral("updated 1"), QStringLiteral("updated 1") }));

    // A stamp in the future (clock moved back) grows by one.
    auto future = *store.find(record.id);
    future.updatedAtMs = now.toMSecsSinceEpoch() + 100000;
    ASSERT_TRUE(store.update(future, true));
    ASSERT_TRUE(store.update(edited, false, now));
    EXPECT_EQ(store.find(record.id)->updatedAtMs, now.toMSecsSinceEpoch() + 100001);
    EXPECT_EQ(changes.take(), (QStringList { QStringLiteral("updated 1 from sync"), QStringLiteral("updated 1") }));

    // From sync: an equal stamp changes nothing and announces nothing.
    auto same = *store.find(record.id);
    same.finalText = QStringLiteral("altro");
    EXPECT_FALSE(store.update(same, true));
    EXPECT_FALSE(store.update(recordAt(base), false, now)); // unknown id
    EXPECT_EQ(changes.take(), QStringList());

    // Remove with a threshold keeps a newer record and removes one at the threshold.
    const qint64 stamp = store.find(record.id)->editStampMs();
    EXPECT_FALSE(store.remove(record.id, stamp - 1, true));
    EXPECT_TRUE(store.remove(record.id, stamp, true));
    EXPECT_EQ(changes.take(), QStringList { QStringLiteral("removed 1 from sync") });
    EXPECT_EQ(fileBytes(), QByteArray()); // the last record removed leaves an empty file

    store.append(record);
    EXPECT_TRUE(store.remove(record.id.toUpper()));
    store.clear();
    EXPECT_EQ(changes.take(),
        (QStringList { QStringLiteral("appended 1"), QStringLiteral("removed 1"), QStringLiteral("cleared 0") }));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(logWatch.linesWith(QStringLiteral("self-improve: cronologia dettature cancellata")).size(), 1);
}

TEST_F(HistoryStore, SetFileURLSwitchesFilesOnlyWhenItChanges)
{
    TranscriptionHistoryStore store(path);
    store.append(recordAt(base));
    QFile::remove(path);
    store.setFileURL(path);
    EXPECT_EQ(store.records().size(), 1u); // same URL keeps the cache
    const QString other = path + QStringLiteral(".other");
    store.setFileURL(other);
    EXPECT_TRUE(store.records().empty());
}

TEST_F(HistoryStore, UndecodableLinesAreCountedOnceAndMovedAsideOnce)
{
    const LogMark logWatch;
    const QByteArray good = encodeHistoryLine(recordAt(base));
    QByteArrayList bad;
    for (int i = 0; i < 50; ++i)
        bad.append(QByteArray(R"({"ts":"2025-03-14T09:00:00Z","raw":"a)") + QByteArray::number(i) + R"("})");
    bad.append("not json");
    writeFile(good + "\n\n" + bad.join('\n') + "\n");
    TranscriptionHistoryStore store(path);
    EXPECT_EQ(store.records().size(), 1u);
    // One line for the whole read, however many lines failed.
    const QStringList counted = logWatch.linesWith(QStringLiteral("non decodificabili in ") + path);
    ASSERT_EQ(counted.size(), 1) << counted.join('\n').toStdString();
    EXPECT_TRUE(counted.first().contains(QStringLiteral("51 righe non decodificabili")));
    EXPECT_TRUE(counted.first().contains(QStringLiteral("(json), final")));

    // The read moved them to a file of their own and left them out of the live file.
    store.append(recordAt(base.addSecs(5)));
    const QStringList aside = QDir(folder).entryList({ QStringLiteral("history.jsonl.undecodable-*") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readWholeFile(QDir(folder).filePath(aside.first())), bad.join('\n') + "\n");
    const QByteArrayList lines = fileBytes().split('\n');
    EXPECT_EQ(lines.size(), 3); // good, new, and the empty piece after the last line feed
    EXPECT_TRUE(lines.contains(good));

    // Later writes and reads neither move nor log anything more.
    store.append(recordAt(base.addSecs(6)));
    TranscriptionHistoryStore reread(path);
    EXPECT_EQ(reread.records().size(), 3u);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("history.jsonl.undecodable-*") }).size(), 1);
    EXPECT_EQ(logWatch.linesWith(QStringLiteral("non decodificabili")).size(), 2); // counted, then moved
}

TEST_F(HistoryStore, IdenticalLinesWithoutIdAreDifferentRecords)
{
    const QByteArray line = R"({"ts":"2025-03-14T09:00:00Z","raw":"ok","final":"ok"})";
    writeFile(line + "\n" + line + "\n");
    TranscriptionHistoryStore store(path);
    const auto records = store.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].id, records[1].id);
    // Each keeps its id at the next read, and removing one leaves the other.
    EXPECT_EQ(TranscriptionHistoryStore(path).records()[1].id, records[1].id);
    ASSERT_TRUE(store.remove(records[0].id));
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0].id, records[1].id);
}

TEST_F(HistoryStore, AStoreFollowingTheAccountSwitchesFilesWithIt)
{
    auto& defaults = UserDefaults::standard();
    const QString userKey = SettingsKeys::authUserId.name();
    const auto signedIn = defaults.stringValue(userKey);
    plantStoredValue(defaults, userKey, QStringLiteral("history-first-") + QUuid::createUuid().toString(QUuid::Id128));
    TranscriptionHistoryStore store(
        [] { return TranscriptionHistoryStore::accountHistoryFile(UserDefaults::standard()); }, 2000, 30);
    const QString first = TranscriptionHistoryStore::accountHistoryFile(UserDefaults::standard());
    store.append(recordAt(base, QStringLiteral("first account")));
    EXPECT_EQ(store.records().size(), 1u); // read early, as the pipeline does

    plantStoredValue(defaults, userKey, QStringLiteral("history-second-") + QUuid::createUuid().toString(QUuid::Id128));
    EXPECT_NE(store.fileURL(), first);
    EXPECT_TRUE(store.records().empty());
    store.append(recordAt(base, QStringLiteral("second account")));
    EXPECT_EQ(store.fileURL(), TranscriptionHistoryStore::accountHistoryFile(UserDefaults::standard()));
    EXPECT_EQ(TranscriptionHistoryStore(first).records().size(), 1u);

    plantStoredValue(defaults, userKey, signedIn ? QVariant(*signedIn) : QVariant());
}

// One line that is not UTF-8 (a byte another program changed) hides nothing else: every other record is read,
// the bad line alone goes to a file of its own as the history is read (so the user is told at start), once.
TEST_F(HistoryStore, ALineThatIsNotUtf8IsSetAsideAloneWhenTheHistoryIsRead)
{
    const QByteArray notUtf8 = "{\"ts\":\"2025-03-14T09:00:00Z\",\"raw\":\"\xff\xfe\",\"final\":\"b\"}";
    const QByteArray first = encodeHistoryLine(recordAt(base, QStringLiteral("prima")));
    const QByteArray last = encodeHistoryLine(recordAt(base.addSecs(9), QStringLiteral("ultima")));
    writeFile(first + "\n" + notUtf8 + "\n" + last + "\n");
    const size_t toldBefore = UnsavedWrites::shared().setAsideSoFar().size();
    TranscriptionHistoryStore store(path);
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records().front().finalText, QStringLiteral("prima"));
    EXPECT_EQ(store.records().back().finalText, QStringLiteral("ultima"));

    const QStringList aside = QDir(folder).entryList({ QStringLiteral("history.jsonl.undecodable-*") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readWholeFile(QDir(folder).filePath(aside.first())), notUtf8 + "\n");
    EXPECT_EQ(fileBytes(), first + "\n" + last + "\n");
    const auto told = UnsavedWrites::shared().setAsideSoFar();
    ASSERT_EQ(told.size(), toldBefore + 1);
    EXPECT_EQ(told.back().copy, QDir(folder).filePath(aside.first()));

    // The next start finds nothing more to set aside or tell.
    TranscriptionHistoryStore next(path);
    EXPECT_EQ(next.records().size(), 2u);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("history.jsonl.undecodable-*") }).size(), 1);
    EXPECT_EQ(UnsavedWrites::shared().setAsideSoFar().size(), toldBefore + 1);
}

// A file that cannot be opened at all is never written over: it is moved aside before the first write.
// A file that cannot be opened is not damaged data: it is never moved aside nor written over, the user is told,
// and the dictations made meanwhile are shown from memory.
TEST_F(HistoryStore, AFileThatCannotBeOpenedIsLeftAsItIsAndTold)
{
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be: it cannot be read as one
    TranscriptionHistoryStore store(path);
    EXPECT_TRUE(store.records().empty());
    store.append(recordAt(base));
    EXPECT_EQ(store.records().size(), 1u);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(folder).entryList({ QStringLiteral("history.jsonl.bad-*") }).isEmpty());
    const auto told = UnsavedWrites::shared().unreadableSoFar();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const UnsavedWrites::Unreadable& u) {
        return u.path == path;
    })) << "the user is not told";
    EXPECT_FALSE(store.audioReferences()) << "pruned against a history never read";

    // Once it reads again, what was said meanwhile joins what it holds.
    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFile(encodeHistoryLine(recordAt(base.addSecs(-30), QStringLiteral("before"))) + "\n");
    EXPECT_TRUE(UnsavedWrites::shared().retryNow());
    EXPECT_EQ(fileBytes().count('\n'), 2);
}

TEST_F(HistoryStore, AudioReferencesOnlyFromAHistoryReadWhole)
{
    auto withAudio = recordAt(base);
    withAudio.audioFile = withAudio.id + QStringLiteral(".m4a");
    const QByteArray undecodable = R"({"id":"kept-1","ts":"2025-03-14T09:00:00Z","raw":"a","audio":"kept-1.m4a"})";
    const QByteArray undecodableNoAudio = R"({"id":"kept-2","ts":"2025-03-14T09:00:00Z","raw":"a"})";
    writeFile(encodeHistoryLine(withAudio) + "\n" + undecodable + "\n" + undecodableNoAudio + "\n");
    TranscriptionHistoryStore store(path);
    const auto refs = store.audioReferences();
    ASSERT_TRUE(refs);
    QStringList seen;
    for (const auto& r : *refs)
        seen << r.id + QLatin1Char('=') + r.audioFile.value_or(QStringLiteral("-"));
    EXPECT_EQ(seen,
        (QStringList { withAudio.id + QLatin1Char('=') + *withAudio.audioFile, QStringLiteral("kept-1=kept-1.m4a"),
            QStringLiteral("kept-2=-") }));

    // The next write moves the undecodable lines out of the live file: their audio stays referenced.
    store.append(recordAt(base.addSecs(5)));
    ASSERT_EQ(QDir(folder).entryList({ QStringLiteral("history.jsonl.undecodable-*") }).size(), 1);
    const auto afterMove = store.audioReferences();
    ASSERT_TRUE(afterMove);
    QStringList ids;
    for (const auto& r : *afterMove)
        ids << r.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("kept-1")));
    EXPECT_TRUE(ids.contains(QStringLiteral("kept-2")));
    store.clear();

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const QList<Row> rows = {
        { "not UTF-8", "{\"ts\":\"2025-03-14T09:00:00Z\",\"raw\":\"\xff\"}\n" },
        { "a kept line without an id", encodeHistoryLine(withAudio) + "\nnot json at all\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.bytes);
        TranscriptionHistoryStore partial(path);
        EXPECT_FALSE(partial.audioReferences().has_value());
        // Still not whole after the next dictation moved the unreadable file aside.
        partial.append(recordAt(base.addSecs(5)));
        EXPECT_FALSE(partial.audioReferences().has_value());
        partial.clear();
        EXPECT_TRUE(partial.audioReferences());
    }
}

TEST_F(HistoryStore, KillDuringSaveLeavesTheOldOrTheNewFile)
{
    // Long lines make each save take a while, so the kill lands inside one.
    TranscriptionHistoryStore seed(path);
    seed.append(recordAt(base, QString(200, QLatin1Char('x'))));
    qv::flushLog();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TranscriptionHistoryStore store(path, 2000, 30);
        for (int i = 1;; ++i)
            store.append(recordAt(base.addSecs(i), QString(2000, QLatin1Char('y'))));
    }
    // Wait until the child has saved a few times, then kill it mid-stream.
    for (int spins = 0; spins < 20000 && fileBytes().count('\n') < 20; ++spins)
        ::usleep(500);
    ::usleep(3000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const QByteArrayList lines = fileBytes().split('\n');
    ASSERT_GE(lines.size(), 21);
    EXPECT_TRUE(lines.last().isEmpty()); // ends with a line feed: a whole file
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(decodeHistoryLine(lines[i]))) << i;
}

// Records taken over from another device: only the newer ones replace, in one save, with one change that
// says it came from the sync (it must not come back as a local change).
TEST_F(HistoryStore, ReplaceNewerTakesOnlyNewerRecordsInOneSave)
{
    TranscriptionHistoryStore store(path, 2000, 36500);
    auto older = recordAt(base);
    auto newer = recordAt(base.addSecs(60));
    store.append(older);
    store.append(newer);
    ChangeTranscript changes(store);
    auto taken = older;
    taken.title = QStringLiteral("da un altro dispositivo");
    taken.updatedAtMs = base.addSecs(120).toMSecsSinceEpoch();
    auto stale = newer;
    stale.title = QStringLiteral("vecchio");
    stale.updatedAtMs = base.toMSecsSinceEpoch();
    auto unknown = recordAt(base);
    unknown.updatedAtMs = base.addSecs(500).toMSecsSinceEpoch();
    const auto replaced = store.replaceNewer({ taken, stale, unknown });
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(store.find(older.id)->title, QStringLiteral("da un altro dispositivo"));
    EXPECT_FALSE(store.find(newer.id)->title);
    EXPECT_FALSE(store.find(unknown.id));
    EXPECT_EQ(changes.take(), QStringList { QStringLiteral("replaced 1 from sync") });
    TranscriptionHistoryStore reread(path, 2000, 36500);
    EXPECT_EQ(reread.find(older.id)->title, QStringLiteral("da un altro dispositivo"));
}

// A history written straight into a folder everyone shares (sticky and open to all, as the system's
// temporary folder is) leaves that folder as it was; a folder of its own is made owner-only.
TEST(PrivateFilesFolders, OnlyAFolderOfItsOwnIsClosedToOthers)
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(PrivateFiles::write(QDir(shared).filePath(QStringLiteral("history.jsonl")), "{}\n"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
    EXPECT_EQ(unsigned(info.st_mode & 07777), 01777u);
    EXPECT_EQ(modeOf(QDir(shared).filePath(QStringLiteral("history.jsonl"))), 0600u);

    const QString own = dir.filePath(QStringLiteral("own/users/a"));
    ASSERT_TRUE(PrivateFiles::write(QDir(own).filePath(QStringLiteral("history.jsonl")), "{}\n"));
    EXPECT_EQ(modeOf(own), 0700u);

    // A folder that was there, outside the home folder, is not this program's to close (a temporary folder
    // pointed at a system folder, for a program run as root).
    QByteArray outside = QByteArrayLiteral("/tmp/qv-private-files-XXXXXX");
    ASSERT_NE(::mkdtemp(outside.data()), nullptr);
    ASSERT_EQ(::chmod(outside.constData(), 0755), 0);
    ASSERT_FALSE(QString::fromLocal8Bit(outside).startsWith(QDir::homePath() + QLatin1Char('/')));
    ASSERT_TRUE(PrivateFiles::write(QString::fromLocal8Bit(outside) + QStringLiteral("/history.jsonl"), "{}\n"));
    EXPECT_EQ(modeOf(QString::fromLocal8Bit(outside)), 0755u);
    EXPECT_EQ(modeOf(QString::fromLocal8Bit(outside) + QStringLiteral("/history.jsonl")), 0600u);
    QDir(QString::fromLocal8Bit(outside)).removeRecursively();
}
