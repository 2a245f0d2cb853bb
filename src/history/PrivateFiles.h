#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>

// History and statistics files hold what the user said: owner-only file (0600) in an owner-only folder (0700).
namespace PrivateFiles {
// Creates the file's folder when missing and narrows it to the owner, then writes atomically with mode 0600.
[[nodiscard]] bool write(const QString& path, const QByteArray& data, FileError* error = nullptr);
} // namespace PrivateFiles
