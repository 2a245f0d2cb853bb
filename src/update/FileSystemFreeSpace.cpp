/*
 * Asks QStorageInfo how many bytes the current user can write.
 */
#include "update/FileSystemFreeSpace.h"

#include <QStorageInfo>

qint64 FileSystemFreeSpace::freeBytes(const QString& folder) const
{
    return QStorageInfo(folder).bytesAvailable();
}
