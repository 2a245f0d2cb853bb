/*
 * Checks the file-opening helpers against real files. Each test works in its own temporary folder,
 * which goes away with its contents when the test ends; it prepares files with put, calls a helper
 * and reads the outcome back with bytesOf. Failures are checked by their reason too: through errno
 * after a read open, and through the code in a FileError for renames, links, reservations and
 * locks.
 */
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Returns a marker text instead of empty bytes when the file cannot be opened, so that an
// unreadable file is not mistaken for an empty one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns void because the ASSERT macros need it; a failure here is recorded but leaves only this
// function, and the calling test goes on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}
} // namespace

TEST(FileOpening, aFileOpenedForReadingGivesItsBytesAndTakesNone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    put(path, "kept");
    const std::unique_ptr<QFile> file = openFileForReading(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->isWritable());
    EXPECT_EQ(file->write("lost"), -1);
    EXPECT_EQ(file->readAll(), QByteArray("kept"));
    EXPECT_EQ(bytesOf(path), QByteArray("kept"));

    QString error;
    // Cleared first, so that the ENOENT checked below can only come from this open.
    errno = 0;
    EXPECT_FALSE(openFileForReading(folder.filePath(QStringLiteral("missing")), &error));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileOpening, renamesAndLinksSayWhyTheyFail)
{
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("new")), to = folder.filePath(QStringLiteral("old"));
    put(from, "new");
    put(to, "old");
    FileError error;
    ASSERT_TRUE(renameFile(from, to, error)) << error.text.toStdString();
    EXPECT_EQ(bytesOf(to), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(from));
    // The first rename consumed the source, so the same call now has nothing to move.
    EXPECT_FALSE(renameFile(from, to, error));
    EXPECT_EQ(error.code, ENOENT);

    const QString link = folder.filePath(QStringLiteral("link"));
    // The target text is relative, so it resolves against the folder holding the link, not the
    // working directory. Unlike the rename above, a second call does not replace what is there and
    // gives EEXIST.
    ASSERT_TRUE(makeSymbolicLink(QStringLiteral("old"), link, error)) << error.text.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(to).absoluteFilePath());
    EXPECT_EQ(bytesOf(link), QByteArray("new"));
    EXPECT_FALSE(makeSymbolicLink(QStringLiteral("old"), link, error));
    EXPECT_EQ(error.code, EEXIST);
}

TEST(FileOpening, aFileReservedBesideTheDestinationIsEmptyAndTheUsersAlone)
{
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("export.m4a"));
    put(destination, "previous");
    FileError error;
    const std::optional<QString> part = reserveFileBeside(destination, error);
    ASSERT_TRUE(part) << error.text.toStdString();
    const QFileInfo reserved(*part);
    EXPECT_EQ(reserved.absolutePath(), QFileInfo(destination).absolutePath());
    EXPECT_TRUE(reserved.fileName().startsWith(QStringLiteral(".export.m4a.")));
    EXPECT_EQ(reserved.size(), 0);
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(*part).constData(), &status), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(bytesOf(destination), QByteArray("previous"));

    EXPECT_FALSE(reserveFileBeside(folder.filePath(QStringLiteral("gone/export.m4a")), error));
    EXPECT_NE(error.code, 0);
}

TEST(FileOpening, logsAreEmptiedOrAppendedAndLocksRefuseALinkWhenAsked)
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("server.log"));
    put(log, "before\n");
    struct Case {
        bool emptyFirst;
        QByteArray expected;
    };
    for (const Case& c : { Case { false, "before\nline\n" }, Case { true, "line\n" } }) {
        // Written again for each case, so the second does not start from the line the first one
        // appended.
        put(log, "before\n");
        const int fd = openOutputLog(log, 0600, c.emptyFirst);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "line\n", 5), 5);
        ::close(fd);
        EXPECT_EQ(bytesOf(log), c.expected) << "emptied first: " << c.emptyFirst;
    }

    const QString lock = folder.filePath(QStringLiteral("app.lock"));
    // The link dangles: its target does not exist yet. The refusing call must fail with ELOOP,
    // while the default call follows the link and so creates "elsewhere".
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(lock).constData()), 0);
    FileError error;
    EXPECT_EQ(openLockFile(lock, error, true), -1);
    EXPECT_EQ(error.code, ELOOP);
    const int followed = openLockFile(lock, error);
    EXPECT_GE(followed, 0) << error.text.toStdString();
    ::close(followed);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("elsewhere"))));

    const std::unique_ptr<QLockFile> held = makeLockFile(folder.filePath(QStringLiteral("install.lock")));
    EXPECT_TRUE(held->tryLock(0));
}
