#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <sys/types.h>

// The system calls the file layer is built from, each reporting its failure with the errno of the call.
namespace FileCalls {

// Fills error with the step and the system's words for code; always false, to return at once.
bool fail(FileError& error, const char* step, int code);
[[nodiscard]] mode_t toMode(QFileDevice::Permissions permissions);
// Writes all of data and answers 0, or the error; a short write on a full disk is an error, never a success.
[[nodiscard]] int writeAll(int fd, QByteArrayView data);
// A rename is only durable once the folder that holds the name reaches the disk.
bool syncFolder(const QString& folder, FileError& error);
// The file a write replaces: a symbolic link is followed, so the link stays and its target changes.
[[nodiscard]] QString resolvedTarget(const QString& path);
// Creates the folder and its parents.
bool makeFolder(const QString& folder, FileError& error);
// rename(2), then the folder synced: the new name survives a crash once this answers true.
bool renameDurably(const QString& from, const QString& to, FileError& error);

} // namespace FileCalls
