/*
 * Writes, appends to, copies, replaces and reads whole files. Whole-file writes and copies stream
 * through AtomicFileWriter, while appends work on the file in place and cut it back when a write
 * or sync fails. replaceFileWith syncs and renames a file that is already written. The overloads
 * taking a QString pointer wrap the FileError ones and pass on only the text.
 */
#include "platform/AtomicFile.h"

#include "platform/FileCalls.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileCalls;

namespace {
// Passes ok through unchanged, so a wrapper can return it directly; a caller that gave no error
// pointer just loses the text.
bool keepText(bool ok, const FileError& failure, QString* error)
{
    if (!ok && error)
        *error = failure.text;
    return ok;
}

enum class Durability { synced, buffered };

bool append(const QString& path, const QByteArray& data, FileError& error, Durability durability)
{
    const QString target = resolvedTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!makeFolder(folder, error))
        return false;
    const QByteArray native = QFile::encodeName(target);
    struct stat before { };
    // Sampled before open() can create the file, since afterwards a new file and an old one look
    // alike. The answer decides at the end whether the folder needs a sync.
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
    // The length before this append is also the point to cut back to on failure.
    const off_t start = opened.st_size;
    QByteArray bytes = data;
    // A line a crash cut short is closed first, so the new one starts on its own line; the reader sets the
    // cut one aside.
    if (start > 0) {
        // Starting from a newline means that a failed read adds nothing. With "a\nb" on disk and
        // "c\n" to append, the last byte is 'b', so "\nc\n" is written and the file becomes
        // "a\nb\nc\n".
        char last = '\n';
        if (::pread(fd, &last, 1, start - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    int code = writeAll(fd, bytes);
    const char* step = "write";
    if (code == 0 && durability == Durability::synced && ::fsync(fd) != 0) {
        // errno is saved at once, because the cleanup calls below may overwrite it before it is
        // reported.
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
    // A newly created name lives in the folder, so syncing the file alone would not make it
    // survive a crash. A file that was already there needs no folder sync.
    return existed || durability == Durability::buffered || syncFolder(folder, error);
}
} // namespace

bool writeFileAtomically(
    const QString& path, const QByteArray& data, QString* error, std::optional<QFileDevice::Permissions> permissions)
{
    FileError failure;
    return keepText(writeFileAtomically(path, data, failure, permissions), failure, error);
}

bool writeFileAtomically(
    const QString& path, const QByteArray& data, FileError& error, std::optional<QFileDevice::Permissions> permissions)
{
    AtomicFileWriter writer(path, { permissions, {} });
    // The chain stops at the first step that fails, and the writer's destructor then removes the
    // temporary.
    const bool written = writer.open() && writer.write(data) && writer.commit();
    if (!written)
        error = writer.error();
    return written;
}

bool appendToFileDurably(const QString& path, const QByteArray& data, QString* error)
{
    FileError failure;
    return keepText(appendToFileDurably(path, data, failure), failure, error);
}

bool appendToFileDurably(const QString& path, const QByteArray& data, FileError& error)
{
    return append(path, data, error, Durability::synced);
}

bool appendToFileBuffered(const QString& path, const QByteArray& data, FileError& error)
{
    return append(path, data, error, Durability::buffered);
}

bool copyFileAtomically(
    const QString& source, const QString& destination, FileError& error, const AtomicFileWriter::Options& options)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(error, "open source", errno);
    AtomicFileWriter writer(destination, options);
    bool ok = writer.open();
    char block[1 << 16];
    while (ok) {
        const ssize_t got = ::read(in, block, sizeof block);
        // A read interrupted by a signal has transferred nothing and is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Returning without commit() leaves the destination as it was; the writer's destructor
        // drops the partial copy unless options.part names it. The error is set here because
        // writer.error() knows nothing of the source.
        if (got < 0) {
            fail(error, "read source", errno);
            ::close(in);
            return false;
        }
        if (got == 0)
            break;
        ok = writer.write(QByteArrayView(block, got));
    }
    ::close(in);
    // A failed write skips the commit, so a short copy never takes the destination's name.
    ok = ok && writer.commit();
    if (!ok)
        error = writer.error();
    return ok;
}

bool replaceFileWith(const QString& temporary, const QString& destination, FileError& error,
    std::optional<QFileDevice::Permissions> permissions)
{
    const QByteArray native = QFile::encodeName(temporary);
    // The errno arrives as an argument, evaluated before close() and unlink() run, so the cause
    // reported is that of the failed step. Pass -1 when there is no descriptor to close.
    auto abandon = [&](int fd, const char* step, int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(native.constData());
        return fail(error, step, code);
    };
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return abandon(-1, "open", errno);
    if (permissions && ::fchmod(fd, toMode(*permissions)) != 0)
        return abandon(fd, "chmod", errno);
    // The other program may have left its data in the page cache only; it has to be on the disk
    // before the rename makes it the destination.
    if (::fsync(fd) != 0)
        return abandon(fd, "fsync", errno);
    ::close(fd);
    if (!renameDurably(temporary, resolvedTarget(destination), error)) {
        // Only a text beginning with "rename" is taken to mean that the temporary still has its
        // own name. This relies on the wording renameDurably gives its errors, so the two must
        // change together.
        if (error.text.startsWith(QStringLiteral("rename")))
            ::unlink(native.constData());
        return false;
    }
    return true;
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
    // The stamp counts whole seconds, so two files moved aside within the same second would
    // collide: the second gets "-1" after the stamp, the third "-2".
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}
