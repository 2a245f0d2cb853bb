#include "platform/AtomicFile.h"
#include "platform/OwnerOnly.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaultsByName.h"

#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include <sys/stat.h>

// Before any thread exists: every thread of the program then sees the small disks the tests mount.
static const bool g_storageFaultMounts = SmallDisk::enterPrivateMountNamespace();

namespace {
enum class Fault { full, readOnly };

// Brings the fault about on the disk and takes it away again.
bool bringAbout(SmallDisk& disk, Fault fault)
{
    return fault == Fault::full ? disk.fill() : disk.setReadOnly(true);
}

void takeAway(SmallDisk& disk, Fault fault)
{
    if (fault == Fault::full)
        disk.freeSpace();
    else
        disk.setReadOnly(false);
}

const char* nameOf(Fault fault)
{
    return fault == Fault::full ? "full disk" : "read-only disk";
}

// What is in the folder besides the filler: a failed write leaves no temporary behind.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// The signals of unsaved stores, as "failed|saved store path" lines, heard on the reporting thread.
class UnsavedNotices {
public:
    UnsavedNotices()
    {
        UnsavedWrites& unsaved = UnsavedWrites::shared();
        QObject::connect(&unsaved, &UnsavedWrites::writeFailed, &m_context,
            [this](const QString& store, const QString& path, const FileError&) { add("failed", store, path); },
            Qt::DirectConnection);
        QObject::connect(&unsaved, &UnsavedWrites::writeSaved, &m_context,
            [this](const QString& store, const QString& path) { add("saved", store, path); }, Qt::DirectConnection);
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(const char* what, const QString& store, const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_lines.append(QLatin1String(what) + QLatin1Char(' ') + store + QLatin1Char(' ') + path);
    }

    mutable std::mutex m_mutex;
    QStringList m_lines;
    QObject m_context; // last: its end disconnects before the lines go
};

QByteArray textOf(int size, char letter)
{
    return QByteArray(size, letter);
}
} // namespace

// Each store's file on a disk that is full or read-only: the write fails and says so, the old file stays
// whole, nothing is left behind, and once the fault is gone the same write succeeds.
TEST(StorageFaults, aWriteThatCannotLandLeavesTheOldFileWholeAndSaysWhy)
{
    struct Writer {
        const char* name;
        QString file;
        // Writes the content marked by letter; false with the reason in error.
        std::function<bool(char letter, QString* error)> write;
        // The content the file holds after a write of that letter.
        std::function<QByteArray(char letter)> expected;
    };
    for (const Fault fault : { Fault::full, Fault::readOnly }) {
        SCOPED_TRACE(nameOf(fault));
        const QString mountPoint = testHome() + QStringLiteral("/small-") + QString::number(int(fault));
        SmallDisk disk(mountPoint, 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        OwnerOnlyFileSecretStore secrets(mountPoint + QStringLiteral("/secrets"));
        const Writer writers[] = {
            { "atomic write", mountPoint + QStringLiteral("/history.jsonl"),
                [&](char letter, QString* error) {
                    return writeFileAtomically(mountPoint + QStringLiteral("/history.jsonl"), textOf(2000, letter), error);
                },
                [](char letter) { return textOf(2000, letter); } },
            { "secret store", secrets.filePath(QStringLiteral("quenvale"), QStringLiteral("token")),
                [&](char letter, QString* error) {
                    return secrets.write(QStringLiteral("quenvale"), QStringLiteral("token"), textOf(600, letter), error);
                },
                [](char letter) { return textOf(600, letter); } },
        };
        for (const Writer& writer : writers) {
            SCOPED_TRACE(writer.name);
            QString error;
            ASSERT_TRUE(writer.write('a', &error)) << error.toStdString();
            const QString folder = QFileInfo(writer.file).absolutePath();
            const QStringList before = entriesOf(folder);
            ASSERT_TRUE(bringAbout(disk, fault));
            error.clear();
            EXPECT_FALSE(writer.write('b', &error)) << "a write that did not land is reported as done";
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(readFile(writer.file), writer.expected('a')) << "the old file was not kept whole";
            EXPECT_EQ(entriesOf(folder), before);
            takeAway(disk, fault);
            ASSERT_TRUE(writer.write('c', &error)) << error.toStdString();
            EXPECT_EQ(readFile(writer.file), writer.expected('c'));
        }
    }
}

// The settings on a full or read-only disk: the change is refused by the file, not by the program. It stays
// readable in memory, the user is told once, the file keeps the settings it had, and the change lands on its
// own when the disk takes writes again (a later start reads it).
TEST(StorageFaults, settingsTheDiskRefusedStayInMemoryAndLandWhenTheDiskTakesThem)
{
    for (const Fault fault : { Fault::full, Fault::readOnly }) {
        SCOPED_TRACE(nameOf(fault));
        const QString mountPoint = testHome() + QStringLiteral("/settings-") + QString::number(int(fault));
        SmallDisk disk(mountPoint, 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString file = mountPoint + QStringLiteral("/Quenvale/defaults.json");
        UnsavedNotices notices;
        UserDefaults defaults(file);
        ASSERT_TRUE(
            UserDefaultsByName::set(defaults, QStringLiteral("accountEmail"), QStringLiteral("ada@example.org")));
        const QByteArray saved = readFile(file);
        ASSERT_TRUE(bringAbout(disk, fault));

        const QString longText(1500, QLatin1Char('z'));
        EXPECT_FALSE(UserDefaultsByName::set(defaults, QStringLiteral("onboardingDone"), true));
        EXPECT_FALSE(UserDefaultsByName::set(defaults, QStringLiteral("note"), longText));
        EXPECT_EQ(readFile(file), saved) << "the settings file changed on a disk that took no write";
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("onboardingDone")));
        EXPECT_TRUE(defaults.hasUnsavedChanges());
        EXPECT_EQ(notices.lines(), QStringList { QStringLiteral("failed settings ") + file })
            << "the user is told once, not at every write";

        takeAway(disk, fault);
        EXPECT_TRUE(waitFor([&] { return !defaults.hasUnsavedChanges(); }, 60000)) << "the retry never wrote the settings";
        UserDefaults restarted(file);
        EXPECT_EQ(restarted.stringValue(QStringLiteral("accountEmail")), QStringLiteral("ada@example.org"));
        EXPECT_TRUE(restarted.boolValue(QStringLiteral("onboardingDone")));
        EXPECT_EQ(restarted.stringValue(QStringLiteral("note")), longText);
        EXPECT_TRUE(waitFor([&] { return notices.lines().size() == 2; }, 60000));
        EXPECT_EQ(notices.lines().value(1), QStringLiteral("saved settings ") + file);
    }
}

// Whatever the umask, a file the program makes is the user's alone; a mode asked for is kept as asked.
TEST(StorageFaults, newFilesAreTheUsersAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    const mode_t previous = ::umask(0);
    const struct {
        const char* name;
        std::optional<QFileDevice::Permissions> asked;
        QFileDevice::Permissions expected;
    } rows[] = {
        { "plain", std::nullopt, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser },
        { "script", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser | QFileDevice::ExeUser },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        EXPECT_TRUE(writeFileAtomically(path, "data", nullptr, row.asked));
        EXPECT_EQ(QFile::permissions(path), row.expected);
    }
    ::umask(previous);
}

// The program's folders as an earlier version or a loose umask left them are narrowed to the user; what lies
// behind a link, and any folder not the program's own, is left as it is.
TEST(StorageFaults, existingProgramFoldersAreNarrowedToTheUser)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("share/Quenvale"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeFile(program + QStringLiteral("/history.jsonl"), "{}\n");
    writeFile(program + QStringLiteral("/hooks/qv-hook.sh"), "#!/bin/sh\n", true);
    writeFile(outside + QStringLiteral("/shared.txt"), "x");
    ASSERT_TRUE(QFile::link(outside, program + QStringLiteral("/linked")));
    const auto mode = [](const QString& path) {
        struct stat info { };
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    for (const QString& path : { dir.filePath(QStringLiteral("share")), program, program + QStringLiteral("/hooks"), outside })
        ::chmod(QFile::encodeName(path).constData(), 0777);
    for (const QString& path : { program + QStringLiteral("/history.jsonl"), outside + QStringLiteral("/shared.txt") })
        ::chmod(QFile::encodeName(path).constData(), 0666);
    ::chmod(QFile::encodeName(program + QStringLiteral("/hooks/qv-hook.sh")).constData(), 0777);

    EXPECT_EQ(OwnerOnly::narrowProgramFolder(outside), 0) << "a folder that is not the program's is never touched";
    EXPECT_GT(OwnerOnly::narrowProgramFolder(program), 0);

    const struct {
        QString path;
        int expected;
    } rows[] = {
        { program, 0700 },
        { program + QStringLiteral("/hooks"), 0700 },
        { program + QStringLiteral("/history.jsonl"), 0600 },
        { program + QStringLiteral("/hooks/qv-hook.sh"), 0700 },
        { dir.filePath(QStringLiteral("share")), 0777 },
        { outside, 0777 },
        { outside + QStringLiteral("/shared.txt"), 0666 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(mode(row.path), row.expected);
    }
}

// A process killed (kill -9) while it replaces a file again and again on a nearly full disk, where every
// other version does not fit: the file is always one whole version, the last one reported written or the
// one after it, never an emptied or cut file.
TEST(StorageFaults, aWriterKilledOnANearlyFullDiskLeavesAWholeVersion)
{
    const QString mountPoint = testHome() + QStringLiteral("/killed-writer");
    SmallDisk disk(mountPoint, 64);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
    // Three pages stay free: a small version fits beside the file it replaces, a large one does not.
    writeFile(mountPoint + QStringLiteral("/.filler"), QByteArray(13 * 4096, 'f'));
    const QString file = mountPoint + QStringLiteral("/stats.json");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(QV_PLATFORM_HELPER), { QStringLiteral("versions"), file });
        ASSERT_TRUE(writer.waitForStarted(30000));
        QByteArray output;
        const int wanted = 6 + round * 5;
        while (output.count('\n') < wanted) {
            ASSERT_TRUE(writer.waitForReadyRead(60000)) << writer.readAllStandardError().constData();
            output += writer.readAllStandardOutput();
        }
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        output += writer.readAllStandardOutput();
        EXPECT_TRUE(output.contains(" refused")) << "every version fitted: the disk was not nearly full";

        const QByteArray bytes = readFile(file);
        ASSERT_TRUE(bytes.startsWith("version ")) << "the file was emptied or cut: " << bytes.size() << " bytes";
        const int n = bytes.mid(8, bytes.indexOf('\n') - 8).toInt();
        const QByteArray header = "version " + QByteArray::number(n) + '\n';
        EXPECT_EQ(bytes.size(), n % 2 == 0 ? 3000 : 9000) << "version " << n << " is not whole";
        EXPECT_EQ(bytes.mid(header.size()), QByteArray(bytes.size() - header.size(), char('a' + n % 26)));
        // What the killed writer left (its temporary) goes too, so the next round starts with the same room.
        for (const QString& name : entriesOf(mountPoint))
            QFile::remove(QDir(mountPoint).filePath(name));
    }
}
