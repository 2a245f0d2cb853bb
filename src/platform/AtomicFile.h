#pragma once

#include "platform/AtomicFileWriter.h"
#include "platform/FileError.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Writes the whole file through a temporary and a rename, so readers see the old or the new
// content, never a half: the data and then the folder are synced to the disk, and any failure (a full disk,
// a read-only folder) leaves the old file untouched. Creates missing parent folders. A new file gets
// permissions, else 0600; a replaced one keeps its mode unless permissions says otherwise.
// Returns false (and the reason in error) on failure.
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                                       std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// The same, with the failing call's errno beside its words.
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& data, FileError& error,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Appends data at the end of a file of lines (created 0600 when missing) and syncs it; a last line that a
// crash left without its newline is closed first, so the new data starts a line of its own. On failure the file is cut back to what it held and false returned.
[[nodiscard]] bool appendToFileDurably(const QString& path, const QByteArray& data, QString* error = nullptr);
[[nodiscard]] bool appendToFileDurably(const QString& path, const QByteArray& data, FileError& error);
// The same without the sync, for the log: its lines come often and losing the last ones in a crash is harmless.
[[nodiscard]] bool appendToFileBuffered(const QString& path, const QByteArray& data, FileError& error);

// Copies a file whole, as writeFileAtomically writes one: the destination is the old file or the whole copy.
[[nodiscard]] bool copyFileAtomically(
    const QString& source, const QString& destination, FileError& error, const AtomicFileWriter::Options& options = {});

// A file another program wrote (a converter's output, in the destination's folder) takes the destination's
// name: synced, renamed, and the folder synced. The temporary is removed when this fails.
[[nodiscard]] bool replaceFileWith(const QString& temporary, const QString& destination, FileError& error,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Reads a whole file; nullopt when it cannot be opened (the reason in error).
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// Moves an unreadable file aside as <path>.bad-<yyyyMMdd-HHmmss> and returns the new path (empty on failure),
// so a store can start afresh without destroying what it could not parse.
QString moveAsideBadFile(const QString& path);
