#include "uikit/PngFile.h"

#include <QBuffer>
#include <QImage>

namespace PngFile {

bool write(const QImage& image, const QString& path, FileError& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = { QStringLiteral("PNG encoding failed"), 0 };
        return false;
    }
    // Pictures are for looking at with any viewer, not private files; the folder is the caller's to make.
    AtomicFileWriter writer(path,
        { QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, {},
            false });
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    error = writer.error();
    return false;
}

} // namespace PngFile
