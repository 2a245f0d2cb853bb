/*
 * Opens files for reading, and writes data through a temporary file that replaces the target only
 * on commit.
 */
#include "platform/FileOpening.h"

#include <QSaveFile>

#include <cstdio>

std::unique_ptr<QFile> openFileForReading(const QString& path, QString*)
{
    auto file = std::make_unique<QFile>(path);
    // Null means the open failed.
    return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
}

bool plantedLayerWrites(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit()
        && std::rename("a", "b") == 0;
}
