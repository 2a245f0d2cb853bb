/*
 * Opens, reserves, renames and links files by name through Qt's file classes and plain system
 * calls. The descriptors it returns belong to the caller, who must close them. Failure shows as
 * null, -1, nullopt or false, with the reason in errno or in a FileError.
 */
#include "platform/FileOpening.h"

#include "platform/FileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<QFile> openFileForReading(const QString& path, QString* error)
{
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::ReadOnly))
        return file;
    // Building the error string may disturb errno, so the open's value is saved and put back.
    const int code = errno;
    if (error)
        *error = file->errorString();
    errno = code;
    return nullptr;
}

int openDescriptorForReading(const char* path)
{
    // Takes an encoded path because converting a QString would allocate memory, which is not safe
    // between fork and exec.
    return ::open(path, O_RDONLY | O_CLOEXEC);
}

int openOutputLog(const QString& path, mode_t mode, bool emptyFirst)
{
    // The mode counts only when the file is created, and the umask still narrows it.
    return ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (emptyFirst ? O_TRUNC : O_APPEND), mode);
}

void discardProcessOutput(QProcess& process, bool output, bool errors)
{
    if (output)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (errors)
        process.setStandardErrorFile(QProcess::nullDevice());
}

int openLockFile(const QString& path, FileError& error, bool refuseLink)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0), 0600);
    if (fd < 0)
        FileCalls::fail(error, "open", errno);
    return fd;
}

std::unique_ptr<QLockFile> makeLockFile(const QString& path)
{
    return std::make_unique<QLockFile>(path);
}

std::optional<QString> reserveFileBeside(const QString& destination, FileError& error)
{
    const QFileInfo target(destination);
    QTemporaryFile part(
        target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    // Cleared first, so that a failure that sets no errno gives code 0 and not a stale one.
    errno = 0;
    if (!part.open()) {
        const int code = errno;
        error = { part.errorString(), code };
        return std::nullopt;
    }
    // Otherwise the destructor of part would delete the file on return; from here it belongs to
    // the caller.
    part.setAutoRemove(false);
    return part.fileName();
}

bool renameFile(const QString& from, const QString& to, FileError& error)
{
    // Unlike FileCalls::renameDurably, this does not sync the folder.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return FileCalls::fail(error, "rename", errno);
}

bool makeSymbolicLink(const QString& target, const QString& link, FileError& error)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0)
        return true;
    return FileCalls::fail(error, "symlink", errno);
}
