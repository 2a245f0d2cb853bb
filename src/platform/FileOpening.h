#pragma once

#include "platform/FileError.h"

#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

class QFile;
class QLockFile;
class QProcess;

// The file layer's other ways to reach a file by its name. Outside the layer no code opens, renames or links a
// file itself (the CTest WriteRoutes reads the compiled code for it): whether an open reads or writes is not
// in what the code calls, so reading goes through here too.

// A file opened for reading only; null when it cannot be (the reason in error, errno as the open left it).
[[nodiscard]] std::unique_ptr<QFile> openFileForReading(const QString& path, QString* error = nullptr);
// A descriptor for reading only (close-on-exec), or -1 with errno. Safe between fork and exec.
[[nodiscard]] int openDescriptorForReading(const char* path);

// The log a child process writes its output to, created with mode when missing, emptied first or appended
// to; a descriptor (close-on-exec) or -1 with errno.
[[nodiscard]] int openOutputLog(const QString& path, mode_t mode, bool emptyFirst = false);
// A child's output and errors that nobody reads go nowhere.
void discardProcessOutput(QProcess& process, bool output, bool errors);

// The file an advisory lock (flock) is taken on, created 0600 when missing; a descriptor (close-on-exec) or
// -1 with the reason in error. With refuseLink, a symbolic link in its place is refused.
[[nodiscard]] int openLockFile(const QString& path, FileError& error, bool refuseLink = false);
// A lock file that names the process holding it (QLockFile), for locks between processes of the same user.
[[nodiscard]] std::unique_ptr<QLockFile> makeLockFile(const QString& path);

// An empty file of a free name beside destination (.<name>.XXXXXX, owner-only) for a converter to write,
// then handed to replaceFileWith; nullopt with the reason in error.
[[nodiscard]] std::optional<QString> reserveFileBeside(const QString& destination, FileError& error);

// rename(2): the new name replaces any file there, in one step, on the same file system only.
bool renameFile(const QString& from, const QString& to, FileError& error);
// A symbolic link at link that points to target.
bool makeSymbolicLink(const QString& target, const QString& link, FileError& error);
