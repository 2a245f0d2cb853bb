/*
 * Wraps the system and Qt calls for modes, writing, syncing, renaming and creating folders, and
 * turns a failure into the name of the step plus its errno. Functions that take a FileError report
 * through fail, which needs errno as the failed call left it; writeAll returns the errno instead.
 */
#include "platform/FileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileCalls {

bool fail(FileError& error, const char* step, int code)
{
    error = { QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)), code };
    return false;
}

mode_t toMode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    // Owner read and write, for example, give 0600. Qt's separate User flags are not in the table
    // and add nothing.
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        { QFileDevice::ReadOwner, S_IRUSR },
        { QFileDevice::WriteOwner, S_IWUSR },
        { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP },
        { QFileDevice::WriteGroup, S_IWGRP },
        { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH },
        { QFileDevice::WriteOther, S_IWOTH },
        { QFileDevice::ExeOther, S_IXOTH },
    };
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

int writeAll(int fd, QByteArrayView data)
{
    const char* cursor = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, size_t(left));
        // Interrupted before any byte went out: the cursor has not moved, so the same piece is
        // tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write of 0 bytes sets no errno and would repeat forever, so it is reported as a full
        // disk.
        if (written == 0)
            return ENOSPC;
        cursor += written;
        left -= written;
    }
    return 0;
}

bool syncFolder(const QString& folder, FileError& error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, "open folder", errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    return synced || fail(error, "fsync folder", code);
}

QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when the link points to nothing; the link's own target then
    // names the file.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool makeFolder(const QString& folder, FileError& error)
{
    errno = 0; // what mkpath leaves, read at once
    return QDir().mkpath(folder) || fail(error, "mkdir", errno ? errno : EACCES);
}

bool renameDurably(const QString& from, const QString& to, FileError& error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(error, "rename", errno);
    // A failed sync answers false although the new name is already in place.
    return syncFolder(QFileInfo(to).absolutePath(), error);
}

} // namespace FileCalls
