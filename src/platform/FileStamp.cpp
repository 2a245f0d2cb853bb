/*
 * Takes a file's stamp with stat, which follows symbolic links, and joins each time's seconds and
 * nanoseconds into one number.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return { qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim), ns(info.st_ctim) };
}
