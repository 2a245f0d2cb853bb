#pragma once

#include <QString>

#include <QtGlobal>

// What identifies one version of a file on disk (a file replaced atomically is a new inode): equal
// stamps mean what was read from it is still what it holds. All -1 for a file that cannot be reached.
struct FileStamp {
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1;
    bool operator==(const FileStamp&) const = default;

    [[nodiscard]] static FileStamp of(const QString& path);
};
