/*
 * Checks the settings store against real files in temporary folders: how stored values convert,
 * what counts as present, and what becomes of the file when it is damaged, locked, unreadable or
 * changed by someone else. Values go in through UserDefaultsByName and come back through the typed
 * readers of UserDefaults, often also through a second store on the same path, which shows what
 * reached the disk rather than what is in memory. Tests that need another process start the helper
 * program with startWriter and must end it with finishWriter before they judge the file. Each test
 * makes its own folder, so no settings pass from one test to the next.
 */
#include "platform/UserDefaultsByName.h"

#include "support/TestFiles.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {
// Gives bare file names, not paths, so a caller joins them to the folder before reading a copy. An
// empty list means that nothing was set aside, which several tests require.
QStringList badCopies(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("defaults.json.bad-*") }, QDir::Files);
}

// Starts the second-process writer; as root it runs as nobody, so file permissions apply to it.
void startWriter(QProcess& process, const QString& file, const QString& prefix, int count)
{
    // The helper's own path comes first, so the same list serves both cases: as the command that
    // setpriv runs, or as the program to start directly.
    QStringList arguments { QStringLiteral(QV_PLATFORM_HELPER), QStringLiteral("defaults"), file, prefix,
        QString::number(count) };
    // Root may read a file whatever its permissions say, so under root the test of an unreadable
    // file would prove nothing without this change of user.
    if (::geteuid() == 0)
        arguments = QStringList {
            QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")
        } + arguments;
    // Without root, takeFirst() moves the helper's path out of the list, so it is not also passed
    // as an argument. start() takes the list by reference and therefore sees it already shortened.
    process.start(::geteuid() == 0 ? QStringLiteral("setpriv") : arguments.takeFirst(), arguments);
}

// Waits up to a minute, then returns what the writer printed without its final newline: its keys,
// joined by commas. The expectations do not stop the caller, so after a failure the output may be
// empty or partial.
QByteArray finishWriter(QProcess& process)
{
    EXPECT_TRUE(process.waitForFinished(60000)) << "writer did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed();
}

// A folder the writer may use whatever user it runs as (the test home is private to this user).
const QString kSharedFolderTemplate = QStringLiteral("/tmp/quenvale-defaults-XXXXXX");
// Each hex digit of the permissions covers one class of user, and 7 is read, write and enter.
// QTemporaryDir makes a folder for its owner alone, and a writer running as nobody must be able to
// create files here.
void openToEveryone(const QTemporaryDir& dir)
{
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
}
} // namespace

// Writes one value of each kind under the same key and reads it through every scalar reader. The
// readers never fail: a value that does not convert gives false, 0, 0.0 or no string.
TEST(UserDefaultsConversions, Table)
{
    struct Row {
        const char* name;
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        // Separates "no string here" from "an empty string is stored": booleans, lists and maps
        // give nullopt, numbers give their text, and the empty string row must give a value that
        // is present.
        std::optional<QString> asString;
    };
    // Truth does not follow from the integer reading: 0.25 is true though it truncates to 0, and
    // "YES" is true though it reads as 0. Strings give their leading number, after any blanks, so
    // " 12.5" reads as 12 and 12.5, and "7 days" as 7.
    const Row rows[] = {
        { "absent", QVariant(), false, 0, 0.0, std::nullopt },
        { "true", QVariant(true), true, 1, 1.0, std::nullopt },
        { "false", QVariant(false), false, 0, 0.0, std::nullopt },
        { "integer", QVariant(qint64(42)), true, 42, 42.0, QStringLiteral("42") },
        { "negative", QVariant(qint64(-3)), true, -3, -3.0, QStringLiteral("-3") },
        { "zero", QVariant(qint64(0)), false, 0, 0.0, QStringLiteral("0") },
        { "fraction truncates", QVariant(2.75), true, 2, 2.75, QStringLiteral("2.75") },
        { "small fraction is true", QVariant(0.25), true, 0, 0.25, QStringLiteral("0.25") },
        { "string YES", QVariant(QStringLiteral("YES")), true, 0, 0.0, QStringLiteral("YES") },
        { "string True", QVariant(QStringLiteral("True")), true, 0, 0.0, QStringLiteral("True") },
        { "string no", QVariant(QStringLiteral("no")), false, 0, 0.0, QStringLiteral("no") },
        { "numeric string", QVariant(QStringLiteral(" 12.5")), true, 12, 12.5, QStringLiteral(" 12.5") },
        { "leading number", QVariant(QStringLiteral("7 days")), true, 7, 7.0, QStringLiteral("7 days") },
        { "string zero", QVariant(QStringLiteral("0")), false, 0, 0.0, QStringLiteral("0") },
        { "empty string", QVariant(QString()), false, 0, 0.0, QString() },
        { "list", QVariant(QVariantList { 1 }), false, 0, 0.0, std::nullopt },
        { "map", QVariant(QVariantMap { { QStringLiteral("a"), 1 } }), false, 0, 0.0, std::nullopt },
    };
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaultsByName::set(defaults, QStringLiteral("k"), row.value);
        // Setting an invalid QVariant leaves the key absent, whereas a null QString is a valid
        // variant and so counts as stored.
        EXPECT_EQ(defaults.contains(QStringLiteral("k")), row.value.isValid());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("k")), row.asBool);
        EXPECT_EQ(defaults.integerValue(QStringLiteral("k")), row.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("k")), row.asDouble);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), row.asString);
    }
}

TEST(UserDefaultsConversions, CollectionsAndDates)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    UserDefaultsByName::set(defaults, QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b") });
    UserDefaultsByName::set(defaults, QStringLiteral("mixed"), QVariantList { QStringLiteral("a"), 1 });
    UserDefaultsByName::set(
        defaults, QStringLiteral("map"), QVariantMap { { QStringLiteral("x"), QStringLiteral("y") } });
    // The milliseconds matter: the reread below compares the whole moment, so a store that kept
    // whole seconds in its file would fail there.
    const QDateTime when = QDateTime::fromString(QStringLiteral("2025-03-14T08:26:53.589Z"), Qt::ISODateWithMs);
    UserDefaultsByName::set(defaults, QStringLiteral("when"), when);

    EXPECT_EQ(defaults.stringArray(QStringLiteral("list")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // One element that is not a string disqualifies the whole list; it is neither dropped nor
    // converted.
    EXPECT_EQ(defaults.stringArray(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(defaults.stringArray(QStringLiteral("map")), std::nullopt);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("map"))->value(QStringLiteral("x")).toString(), QStringLiteral("y"));
    EXPECT_EQ(defaults.dictionary(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(defaults.date(QStringLiteral("when")), when);
    EXPECT_EQ(defaults.date(QStringLiteral("list")), std::nullopt);

    // A fresh store reads back the same values from the file.
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(reread.date(QStringLiteral("when")), when);
    EXPECT_EQ(reread.stringArray(QStringLiteral("list")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Compares the raw values, so a map loaded from the file must equal the one still held by the
    // store that wrote it.
    EXPECT_EQ(reread.object(QStringLiteral("map")), defaults.object(QStringLiteral("map")));
}

// Presence is separate from value: false, 0 and an empty string are all stored keys. The list of
// changed keys also fixes when the signal is sent, namely once for each real change and in the
// order of the calls.
TEST(UserDefaultsPresence, StoredFalseZeroAndEmptyArePresentAndRemovalIsAbsence)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QStringList changed;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) { changed.append(key); });
    UserDefaultsByName::set(defaults, QStringLiteral("flag"), false);
    UserDefaultsByName::set(defaults, QStringLiteral("count"), 0);
    UserDefaultsByName::set(defaults, QStringLiteral("name"), QString());
    for (const auto& key : { QStringLiteral("flag"), QStringLiteral("count"), QStringLiteral("name") })
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
    EXPECT_EQ(changed, (QStringList { QStringLiteral("flag"), QStringLiteral("count"), QStringLiteral("name") }));

    UserDefaultsByName::set(defaults, QStringLiteral("flag"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
    UserDefaultsByName::remove(defaults, QStringLiteral("count"));
    UserDefaultsByName::remove(defaults, QStringLiteral("never-there"));
    EXPECT_FALSE(defaults.object(QStringLiteral("count")).isValid());
    // Three first writes, the flag cleared by an invalid value and the removed count make 3 + 1 +
    // 1 = 5; the key that was never there adds nothing.
    EXPECT_EQ(changed.count(), 5) << "removing an absent key changes nothing";
    EXPECT_EQ(
        UserDefaults(dir.filePath(QStringLiteral("defaults.json"))).keys(), QStringList { QStringLiteral("name") });
}

TEST(UserDefaultsFile, BadFilesAreKeptAsideAndNeverOverwritten)
{
    struct Row {
        const char* name;
        QByteArray content;
    };
    // Each row fails at a different stage: the first does not parse, the second is valid JSON but
    // an array, and the third has a sound structure around the single byte E9, which starts a
    // UTF-8 sequence that the closing quote breaks off.
    const Row rows[] = {
        { "not JSON", "{\"language\": \"it\",," },
        { "not an object", "[1, 2]" },
        { "not UTF-8", "{\"dictionary\": \"perch\xe9\"}" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(path, row.content);
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.keys().isEmpty());
        const QStringList copies = badCopies(dir.path());
        // Stops the test here on any other count, because first() below needs a copy to exist.
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(dir.filePath(copies.first())), row.content);

        UserDefaultsByName::set(defaults, QStringLiteral("language"), QStringLiteral("en"));
        EXPECT_EQ(readFile(dir.filePath(copies.first())), row.content) << "the kept copy is never touched";
        EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("language")), QStringLiteral("en"));
    }
}

TEST(UserDefaultsFile, MissingFileStartsEmptyAndUnrelatedKeysSurvive)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the first write has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.keys().isEmpty());
    UserDefaultsByName::set(defaults, QStringLiteral("a"), 1);
    writeFile(path, readFile(path)); // unchanged bytes
    UserDefaults other(path);
    UserDefaultsByName::set(other, QStringLiteral("b"), 2);
    // The second store loaded "a" and must write it back along with its own "b". Keys come back in
    // alphabetical order, which the exact comparisons of key lists in these tests rely on.
    EXPECT_EQ(UserDefaults(path).keys(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(badCopies(dir.filePath(QStringLiteral("sub"))).isEmpty());
}

// Four writers each own one key, so the value read back right after a write must be the one just
// written, whatever the other threads do. The four readers only add contention, and their results
// are discarded.
TEST(UserDefaultsThreads, ConcurrentReadsAndWritesStayConsistent)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    std::atomic<bool> bad { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                UserDefaultsByName::set(defaults, QStringLiteral("k%1").arg(t), i);
                const qint64 read = defaults.integerValue(QStringLiteral("k%1").arg(t));
                if (read != i)
                    bad = true;
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                (void)defaults.boolValue(QStringLiteral("k0"));
        });
    for (auto& thread : threads)
        thread.join();
    // Read after all the joins, when no thread can still change it. The last of the 50 writes to
    // each key is 49, which is what the file must hold.
    EXPECT_FALSE(bad);
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.json")));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.integerValue(QStringLiteral("k%1").arg(t)), 49);
}

TEST(UserDefaultsSharing, TwoProcessesKeepEachOthersWritesAndReadsSeeThem)
{
    QTemporaryDir dir(kSharedFolderTemplate);
    openToEveryone(dir);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    UserDefaults mine(path);
    // This first write creates both the settings file and its lock file, so there is something to
    // open up to the other user in the next two calls.
    UserDefaultsByName::set(mine, QStringLiteral("mine"), true);
    QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
    QFile::setPermissions(path + QStringLiteral(".lock"), QFileDevice::Permissions(0x6666));

    const int count = 150;
    QProcess first;
    QProcess second;
    // Both writers are started before either is waited for, so that their 150 writes each can
    // overlap and a lost update would show as a missing key.
    startWriter(first, path, QStringLiteral("a"), count);
    startWriter(second, path, QStringLiteral("b"), count);
    finishWriter(first);
    finishWriter(second);

    // The store read before the other processes wrote sees their keys at its next read.
    EXPECT_EQ(mine.keys().size(), 2 * count + 1);
    EXPECT_EQ(mine.integerValue(QStringLiteral("b%1").arg(count - 1)), count - 1);
    UserDefaultsByName::set(mine, QStringLiteral("after"), 1);
    const QStringList onDisk = UserDefaults(path).keys();
    // Both writers' 300 keys, plus "mine" and "after", make 302. A write from this store's older
    // picture of the file would drop some of them.
    EXPECT_EQ(onDisk.size(), 2 * count + 2);
    for (int n = 0; n < count; ++n)
        for (const char* prefix : { "a", "b" })
            EXPECT_TRUE(onDisk.contains(QString::fromLatin1(prefix) + QString::number(n))) << prefix << n;
}

TEST(UserDefaultsSharing, AHandEditIsReadAndSurvivesTheNextWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    UserDefaults defaults(path);
    UserDefaultsByName::set(defaults, QStringLiteral("language"), QStringLiteral("it"));
    writeFile(path, R"({"language": "en", "handEdited": "yes please"})");
    EXPECT_EQ(defaults.stringValue(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("handEdited")), QStringLiteral("yes please"));

    // Sets a key unrelated to the edit: the write must start from the file as it now stands, or it
    // would undo the change of language and lose the added key.
    UserDefaultsByName::set(defaults, QStringLiteral("overlayScale"), 2);
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("handEdited")), QStringLiteral("yes please"));
    EXPECT_EQ(reread.stringValue(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_EQ(reread.integerValue(QStringLiteral("overlayScale")), 2);

    // A key removed by hand is gone at the next read, and stays gone after an unrelated write.
    writeFile(path, R"({"overlayScale": 2})");
    EXPECT_FALSE(defaults.contains(QStringLiteral("handEdited")));
    UserDefaultsByName::set(defaults, QStringLiteral("cleanupMinChars"), 10);
    EXPECT_EQ(
        UserDefaults(path).keys(), (QStringList { QStringLiteral("cleanupMinChars"), QStringLiteral("overlayScale") }));
}

TEST(UserDefaultsFile, AFileThatCannotBeOpenedIsKeptAndNotWritten)
{
    // Another process (as nobody when the tests run as root) meets a file it may not read.
    QTemporaryDir dir(kSharedFolderTemplate);
    openToEveryone(dir);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray content = R"({"language": "en"})";
    writeFile(path, content);
    QFile::setPermissions(path, QFileDevice::Permissions());
    QProcess writer;
    startWriter(writer, path, QStringLiteral("probe"), 1);
    EXPECT_EQ(finishWriter(writer), QByteArray("probe0")) << "defaults in memory, the change kept there";
    // Gives the owner access again, since without root the test itself could not read the file to
    // compare it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(path), content);
    EXPECT_TRUE(badCopies(dir.path()).isEmpty());

    // In this process: a folder where the file should be cannot be opened either.
    QTemporaryDir other;
    const QString blocked = other.filePath(QStringLiteral("defaults.json"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    UserDefaults defaults(blocked);
    EXPECT_TRUE(defaults.keys().isEmpty());
    // The result tells whether the change reached the file, not whether it was accepted: the next
    // line reads the value back from memory.
    EXPECT_FALSE(UserDefaultsByName::set(defaults, QStringLiteral("kept"), 1))
        << "the change is only in memory, and says so";
    EXPECT_EQ(defaults.integerValue(QStringLiteral("kept")), 1);
    EXPECT_TRUE(QFileInfo(blocked).isDir()) << "nothing moved aside";
    EXPECT_TRUE(badCopies(other.path()).isEmpty());

    // Once a read succeeds, the change made meanwhile is written with the next one.
    ASSERT_TRUE(QDir().rmdir(blocked));
    writeFile(blocked, R"({"language": "en"})");
    EXPECT_EQ(defaults.stringValue(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_TRUE(UserDefaultsByName::set(defaults, QStringLiteral("later"), 2));
    // "kept" was set while the path was blocked, "language" came from the file and "later" is the
    // new write. All three on disk show that the pending change was merged into the file rather
    // than replacing it.
    EXPECT_EQ(UserDefaults(blocked).keys(),
        (QStringList { QStringLiteral("kept"), QStringLiteral("language"), QStringLiteral("later") }));

    // A file whose folder is a plain file can be read as absent but never written.
    writeFile(other.filePath(QStringLiteral("plain")), "x");
    UserDefaults unwritable(other.filePath(QStringLiteral("plain/defaults.json")));
    EXPECT_FALSE(UserDefaultsByName::set(unwritable, QStringLiteral("kept"), 1));
    EXPECT_EQ(unwritable.integerValue(QStringLiteral("kept")), 1);
}

TEST(UserDefaultsFile, WritesWaitForTheFileLockWhileReadsGoOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    UserDefaults defaults(path);
    UserDefaultsByName::set(defaults, QStringLiteral("before"), 1);

    // Another writer holds the lock: this store's write waits for it, its own reads do not.
    const int held = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the opened file, not to the process, so this separate descriptor shuts out
    // the store even though both live in the same program.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::thread writer([&] { UserDefaultsByName::set(defaults, QStringLiteral("during"), 2); });
    bool seen = false;
    // Polls for up to 2000 × 5 ms, about ten seconds, and ends as soon as the new value shows in
    // memory while its write is still waiting for the lock.
    for (int i = 0; i < 2000 && !(seen = defaults.integerValue(QStringLiteral("during")) == 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(seen) << "a read waited for the write";
    EXPECT_FALSE(readFile(path).contains("during")) << "the write did not wait for the lock";
    ::close(held);
    // The lock has to be released by the close before this join, so that the waiting write can go
    // ahead and its thread can end.
    writer.join();
    EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("during")), 2);
}

TEST(UserDefaultsFile, ALockHeldForEverDoesNotHangAWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const int held = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    UserDefaults defaults(path);
    // Runs on the test's own thread while the lock stays held, so a wait without limit would hang
    // right here. The write has to give up waiting and still reach the file.
    UserDefaultsByName::set(defaults, QStringLiteral("language"), QStringLiteral("en"));
    ::close(held);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("language")), QStringLiteral("en"));
}

TEST(UserDefaultsFile, TemporariesOfKilledSavesAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    writeFile(path, R"({"a": 1})");
    const QStringList leftovers { QStringLiteral("defaults.json.Ab12Cd"), QStringLiteral("defaults.json.zzzzzz") };
    // Near misses that must stay: a copy set aside, another file's temporary, and a suffix of
    // seven characters where the leftovers have six.
    const QStringList kept { QStringLiteral("defaults.json.bad-20250101-000000"), QStringLiteral("other.json.Ab12Cd"),
        QStringLiteral("defaults.json.Ab12Cde") };
    for (const auto& name : leftovers + kept)
        writeFile(dir.filePath(name), "{");
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("a")), 1);
    for (const auto& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const auto& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}
