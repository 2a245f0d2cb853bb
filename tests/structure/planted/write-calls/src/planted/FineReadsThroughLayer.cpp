// Reading through the layer, a pipe written, an image into a buffer, a file removed: no write route.
#include "platform/FileOpening.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <unistd.h>

QByteArray plantedFine(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    QByteArray bytes = file ? file->readAll() : QByteArray();
    int ends[2];
    if (::pipe(ends) == 0) {
        (void)!::write(ends[1], bytes.constData(), size_t(bytes.size()));
        ::close(ends[0]);
        ::close(ends[1]);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    QFile::remove(path + QStringLiteral(".old"));
    return bytes;
}
