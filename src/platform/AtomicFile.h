#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Writes the whole file through a temporary and a rename, so readers see the old or the new
// content, never a half. Creates missing parent folders. Returns false (and the reason in error) on failure.
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                                       std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Reads a whole file; nullopt when it cannot be opened (the reason in error).
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// Moves an unreadable file aside as <path>.bad-<yyyyMMdd-HHmmss> and returns the new path (empty on failure),
// so a store can start afresh without destroying what it could not parse.
QString moveAsideBadFile(const QString& path);
