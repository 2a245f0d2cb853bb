#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Why a file operation failed: the system's words for it (for the log) and the errno of the call that failed
// (0 when none said), from which the interface names the cause in its own language.
struct FileError {
    QString text;
    int code = 0;
};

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

// Reads a whole file; nullopt when it cannot be opened (the reason in error).
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// Moves an unreadable file aside as <path>.bad-<yyyyMMdd-HHmmss> and returns the new path (empty on failure),
// so a store can start afresh without destroying what it could not parse.
QString moveAsideBadFile(const QString& path);
