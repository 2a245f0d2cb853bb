#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool fail(FileError& error, const char* step, int code)
{
    error = { QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)), code };
    return false;
}

mode_t toMode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        { QFileDevice::ReadOwner, S_IRUSR }, { QFileDevice::WriteOwner, S_IWUSR }, { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP }, { QFileDevice::WriteGroup, S_IWGRP }, { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH }, { QFileDevice::WriteOther, S_IWOTH }, { QFileDevice::ExeOther, S_IXOTH },
    };
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

// Writes all of data and answers 0, or the error; a short write on a full disk is an error, never a success.
int writeAll(int fd, const QByteArray& data)
{
    const char* cursor = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        cursor += written;
        left -= written;
    }
    return 0;
}

// A rename is only durable once the folder that holds the name reaches the disk.
bool syncFolder(const QByteArray& folder, FileError& error)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, "open folder", errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    const int code = errno;
    ::close(fd);
    return synced || fail(error, "fsync folder", code);
}

// The file a write replaces: a symbolic link is followed, so the link stays and its target changes.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error,
                         std::optional<QFileDevice::Permissions> permissions)
{
    FileError failure;
    if (writeFileAtomically(path, data, failure, permissions))
        return true;
    if (error)
        *error = failure.text;
    return false;
}

bool writeFileAtomically(
    const QString& path, const QByteArray& data, FileError& error, std::optional<QFileDevice::Permissions> permissions)
{
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    errno = 0; // what mkpath leaves, read at once
    if (!QDir().mkpath(folder))
        return fail(error, "mkdir", errno ? errno : EACCES);
    const QByteArray nativeTarget = QFile::encodeName(target);
    // A file the program makes is the user's alone; one it replaces keeps the mode it had.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing { };
    if (permissions)
        mode = toMode(*permissions);
    else if (::stat(nativeTarget.constData(), &existing) == 0)
        mode = existing.st_mode & 07777;

    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName()) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, "create", errno);
    // Until the rename succeeds the real file is untouched; any failure removes the temporary.
    auto abandon = [&](const char* step, int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(error, step, code);
    };
    if (::fchmod(fd, mode) != 0)
        return abandon("chmod", errno);
    if (const int code = writeAll(fd, data))
        return abandon("write", code);
    // The data reaches the disk before the name does: after a crash the file is the old one or the new one.
    if (::fsync(fd) != 0)
        return abandon("fsync", errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(error, "close", code);
    }
    if (::rename(temporary.constData(), nativeTarget.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(error, "rename", code);
    }
    return syncFolder(QFile::encodeName(folder), error);
}

bool appendToFileDurably(const QString& path, const QByteArray& data, QString* error)
{
    FileError failure;
    if (appendToFileDurably(path, data, failure))
        return true;
    if (error)
        *error = failure.text;
    return false;
}

bool appendToFileDurably(const QString& path, const QByteArray& data, FileError& error)
{
    const QString target = resolvedTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    errno = 0; // what mkpath leaves, read at once
    if (!QDir().mkpath(folder))
        return fail(error, "mkdir", errno ? errno : EACCES);
    const QByteArray native = QFile::encodeName(target);
    struct stat before { };
    const bool existed = ::stat(native.constData(), &before) == 0;
    // Read and write: the last byte is read to find a line a crash cut short (pread fails on a write-only file).
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(error, "open", errno);
    struct stat opened { };
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(error, "stat", code);
    }
    const off_t start = opened.st_size;
    QByteArray bytes = data;
    // A line a crash cut short is closed first, so the new one starts on its own line; the reader sets the
    // cut one aside.
    if (start > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, start - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    int code = writeAll(fd, bytes);
    const char* step = "write";
    if (code == 0 && ::fsync(fd) != 0) {
        code = errno;
        step = "fsync";
    }
    if (code != 0) {
        // Nothing half-written stays: the file goes back to what it held before.
        (void)::ftruncate(fd, start);
        (void)::fsync(fd);
        ::close(fd);
        return fail(error, step, code);
    }
    if (::close(fd) != 0)
        return fail(error, "close", errno);
    return existed || syncFolder(QFile::encodeName(folder), error);
}

std::optional<QByteArray> readWholeFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

QString moveAsideBadFile(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".bad-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}
