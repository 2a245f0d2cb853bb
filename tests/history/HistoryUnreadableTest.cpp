// A history the program cannot read because of its owner or mode is not damaged: it is left as it is (never
// moved aside, never written over), the user is told as for the settings, and nothing is pruned against it.
// The store runs as an unprivileged user in a second process (root reads every file whatever its mode).
#include "history/TranscriptionHistoryStore.h"

#include "HistoryTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;
const char* const folderVariable = "QV_UNREADABLE_HISTORY_FOLDER";
} // namespace

// Run by the test below as the unprivileged user, over a history it cannot open.
TEST(HistoryUnreadable, DISABLED_asTheUnprivilegedUser)
{
    const QString path = qEnvironmentVariable(folderVariable) + QStringLiteral("/history.jsonl");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NE(::geteuid(), 0u) << "run as root: every file reads";
    TranscriptionHistoryStore store(path, 2000, 30);
    EXPECT_TRUE(store.records().empty());
    store.append(recordAt(QDateTime::currentDateTimeUtc(), QStringLiteral("Charlie")));
    EXPECT_EQ(store.records().size(), 1u) << "the new dictation is not shown from memory";
    EXPECT_FALSE(store.audioReferences()) << "the archive could be pruned against a history that was not read";
    const auto told = UnsavedWrites::shared().unreadableSoFar();
    ASSERT_EQ(told.size(), 1u) << "the user is not told";
    EXPECT_EQ(told.front().store, QStringLiteral("history"));
    EXPECT_EQ(told.front().path, path);
    EXPECT_EQ(told.front().error.code, EACCES);
}

TEST(HistoryUnreadable, aHistoryOfAnotherUserOrWithNoReadModeIsToldAndLeftAsItIs)
{
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    ASSERT_TRUE(QFileInfo(setpriv).isExecutable()) << "setpriv (util-linux) is needed to run as another user";
    ASSERT_EQ(::geteuid(), 0u) << "the test runs the store as another user, which needs root";
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = { { "owned by another user", 0, 0600 }, { "no read mode", nobody, 0000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outside the test's home, which the other user cannot enter.
        const QString folder = QStringLiteral("/tmp/qv-unreadable-") + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString data = folder + QStringLiteral("/Quenvale");
        ASSERT_TRUE(QDir().mkpath(data));
        // The user's own data folder: the old file could be renamed away or replaced from here.
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), nobody, nobody), 0);
        const QString path = data + QStringLiteral("/history.jsonl");
        const QByteArray lines
            = encodeHistoryLine(recordAt(QDateTime::currentDateTimeUtc().addSecs(-60), QStringLiteral("Alpha"))) + '\n';
        ASSERT_TRUE(writeFileAtomically(path, lines));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        struct stat before { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(folderVariable), data);
        environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv,
            { QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=HistoryUnreadable.DISABLED_asTheUnprivilegedUser") });
        ASSERT_TRUE(child.waitForFinished(120000)) << "the store as the other user never ended";
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

        struct stat after { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0) << "the history is gone from its place";
        EXPECT_EQ(after.st_ino, before.st_ino) << "the history was replaced";
        EXPECT_EQ(readWholeFile(path), lines) << "the history was changed";
        const QStringList beside = QDir(data).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(beside, QStringList { QStringLiteral("history.jsonl") }) << beside.join(u' ').toStdString();
        QDir(folder).removeRecursively();
    }
}

// Audio named only by a copy of the history set aside whole by an earlier version stays: pruning counts it.
TEST(HistoryUnreadable, aCopySetAsideWholeStillOwnsItsAudio)
{
    const QString folder = testHome() + QStringLiteral("/set-aside-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString path = folder + QStringLiteral("/history.jsonl");
    TranscriptionRecord aside = recordAt(QDateTime::currentDateTimeUtc().addSecs(-60), QStringLiteral("Alpha"));
    aside.audioFile = aside.id + QStringLiteral(".m4a");
    ASSERT_TRUE(writeFileAtomically(path + QStringLiteral(".bad-20250101-101010"), encodeHistoryLine(aside) + '\n'));
    TranscriptionHistoryStore store(path, 2000, 30);
    store.append(recordAt(QDateTime::currentDateTimeUtc(), QStringLiteral("Bravo")));
    const auto references = store.audioReferences();
    ASSERT_TRUE(references);
    EXPECT_TRUE(std::any_of(references->begin(), references->end(),
        [&](const TranscriptionHistoryStore::AudioReference& r) { return r.audioFile == aside.audioFile; }))
        << "the audio of a set-aside copy would be pruned";
}
