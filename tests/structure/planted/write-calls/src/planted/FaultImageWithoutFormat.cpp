// QImage::save without a format: Qt guesses it from the name and writes in place.
#include <QImage>

bool plantedImageSaved(const QString& path)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(0);
    return image.save(path);
}
