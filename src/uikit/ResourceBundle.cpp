/*
 * Finds artwork in the resources folder and turns it into images and icons, with an empty optional
 * for a failure. There are two image routes: load reads a file at its stored size, or at svgScale
 * for SVG, and can keep it by name, while imageAt gets the path from source and draws at the
 * requested pixel size. bundleIcon assembles its icons separately. source remembers misses as well
 * as hits, whereas load searches the disk again after a miss. Nothing here removes cache entries,
 * so what is kept stays as long as the bundle.
 */
#include "uikit/ResourceBundle.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace {
// The order is the preference: source and load take the first extension whose file exists and can
// be read.
const QStringList imageExtensions = { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("svg") };

// Returns only the beginning of the log line; the caller appends the image's name.
QString missingLine(const QString& folder)
{
    if (folder == QStringLiteral("mascotte"))
        return QStringLiteral("assets: mascotte mancante → ");
    if (folder == QStringLiteral("mockups"))
        return QStringLiteral("assets: mockup mancante → ");
    return QStringLiteral("assets: immagine mancante in %1 → ").arg(folder);
}
} // namespace

QString ResourceBundle::directory()
{
    return resourcesDirectory();
}

// The bundle is built on the first call, and callers of shared() use the same caches.
ResourceBundle& ResourceBundle::shared()
{
    static ResourceBundle bundle;
    return bundle;
}

// 18 prints as "18" and becomes "18.0", while 18.5 already has its point and stays as it is.
QString ResourceBundle::iconKey(const QString& name, double pointSize)
{
    QString size = QString::number(pointSize, 'g', 12);
    if (!size.contains(QLatin1Char('.')))
        size += QStringLiteral(".0");
    return name + QLatin1Char('@') + size;
}

std::optional<QImage> ResourceBundle::readImage(const QString& path)
{
    if (path.endsWith(QStringLiteral(".svg"))) {
        QSvgRenderer renderer(path);
        // A file without a usable size of its own is refused, since that size determines the
        // raster's dimensions.
        if (!renderer.isValid() || renderer.defaultSize().isEmpty())
            return std::nullopt;
        // A 24 by 24 SVG becomes 96 by 96 pixels; the device pixel ratio of 4 set below makes it
        // measure 24 points again.
        QImage image(renderer.defaultSize() * svgScale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // The painter must finish before the image is handed on, as it is still drawing into it
        // until then.
        painter.end();
        image.setDevicePixelRatio(svgScale);
        return image;
    }
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> ResourceBundle::readImageAt(const QString& path, QSizeF size, double ratio)
{
    // Rounding up avoids a raster smaller than the area it covers: 33.5 points at ratio 1.5 is
    // 50.25, so 51 pixels. The minimum of 1 keeps a zero size from producing a null image.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))));
    QImage image;
    if (path.endsWith(QStringLiteral(".svg"))) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return std::nullopt;
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The target rectangle is in pixels, which is right only while the image's ratio is still
        // 1; the ratio is therefore set after drawing.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    } else {
        image = QImage(path);
        if (image.isNull())
            return std::nullopt;
        // The picture is stretched to exactly the requested box, so the caller must pass a size
        // with the right proportions, for instance one derived from naturalSize.
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// Returns a reference into m_sources, which stays valid because std::map does not move its entries
// and none are erased here. A miss is stored as an empty optional, so it is logged once, and a
// file added later under that name is not noticed.
const std::optional<ResourceBundle::Source>& ResourceBundle::source(const QString& folder, const QString& name)
{
    const QString key = folder + QLatin1Char('/') + name;
    if (const auto found = m_sources.find(key); found != m_sources.end())
        return found->second;
    std::optional<Source> found;
    for (const QString& extension : imageExtensions) {
        const QString path = directory() + QLatin1Char('/') + key + QLatin1Char('.') + extension;
        if (!QFileInfo::exists(path))
            continue;
        if (extension == QStringLiteral("svg")) {
            // Opened only to check the file and learn its size; the drawing is done later by
            // readImageAt.
            const QSvgRenderer renderer(path);
            if (renderer.isValid() && !renderer.defaultSize().isEmpty())
                found = Source { path, QSizeF(renderer.defaultSize()) };
        } else if (const QSize size = QImageReader(path).size(); size.isValid()) {
            // The reader is asked only for the size, so the pixels are not kept here. A raster's
            // pixel count is taken as its size in points: 300 by 200 pixels means 300 by 200
            // points.
            found = Source { path, QSizeF(size) };
        }
        // A file that exists but gives no size does not end the search; the next extension is
        // tried.
        if (found)
            break;
    }
    if (!found)
        qv::log(missingLine(folder) + name);
    return m_sources[key] = found;
}

std::optional<QImage> ResourceBundle::imageAt(
    const QString& folder, const QString& name, QSizeF size, double ratio, bool keep)
{
    const std::optional<Source>& from = source(folder, name);
    // An empty size is turned away before a key is built. By then source has already run, so a
    // missing file is still logged.
    if (!from || size.isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("%1/%2@%3x%4").arg(folder, name).arg(std::ceil(size.width() * ratio)).arg(
        std::ceil(size.height() * ratio));
    if (const auto hit = m_drawn.find(key); hit != m_drawn.end())
        return hit->second;
    std::optional<QImage> image = readImageAt(from->path, size, ratio);
    // keep governs storing only: with keep false, an image already held is still returned by the
    // lookup above. Failed reads are not stored.
    if (image && keep)
        m_drawn[key] = *image;
    return image;
}

// Shares source with imageAt, so asking for the size first also saves the later drawing its search
// for the file.
std::optional<QSizeF> ResourceBundle::naturalSize(const QString& folder, const QString& name)
{
    const std::optional<Source>& from = source(folder, name);
    return from ? std::optional(from->natural) : std::nullopt;
}

// Sums the pixel data of the four image caches; the icons in m_icons are not part of the total.
qint64 ResourceBundle::bytesHeld() const
{
    qint64 bytes = 0;
    for (const Cache* cache : { &m_dock, &m_drawn, &m_decor, &m_highlights })
        for (const auto& [key, image] : *cache)
            bytes += image.sizeInBytes();
    return bytes;
}

// The result is a plain file path, and only existence is checked; a miss is not logged here.
std::optional<QString> ResourceBundle::onboardingAssetURL(const QString& name, const QString& extension) const
{
    const QString path = directory() + QStringLiteral("/onboarding/") + name + QLatin1Char('.') + extension;
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

// The cache is keyed by name alone, which works because each folder that is cached has a map of
// its own. With a null cache the file is read again at each call.
std::optional<QImage> ResourceBundle::load(
    const QString& folder, const QString& name, Cache* cache, const QString& missingLine)
{
    if (cache) {
        if (auto hit = cache->find(name); hit != cache->end())
            return hit->second;
    }
    for (const QString& extension : imageExtensions) {
        const QString path
            = directory() + QLatin1Char('/') + folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
        if (!QFileInfo::exists(path))
            continue;
        // An unreadable file is passed over in favour of the next extension; the miss is logged
        // only after all three have failed.
        if (auto image = readImage(path)) {
            if (cache)
                (*cache)[name] = *image;
            return image;
        }
    }
    qv::log(missingLine + name);
    return std::nullopt;
}

std::optional<QImage> ResourceBundle::onboardingImage(const QString& name)
{
    // The null cache means that onboarding images are not held in memory by the bundle.
    return load(QStringLiteral("onboarding"), name, nullptr, QStringLiteral("assets: immagine onboarding mancante → "));
}

std::optional<QImage> ResourceBundle::dockIcon(const QString& name)
{
    return load(QStringLiteral("dock"), name, &m_dock, QStringLiteral("assets: icona dock mancante → "));
}

std::optional<QSizeF> ResourceBundle::mascotSize(const QString& name)
{
    return naturalSize(QStringLiteral("mascotte"), name);
}

std::optional<QImage> ResourceBundle::mascotImage(const QString& name, QSizeF size, double ratio)
{
    return imageAt(QStringLiteral("mascotte"), name, size, ratio);
}

std::optional<QImage> ResourceBundle::decorIllustration(const QString& name)
{
    return load(QStringLiteral("decor"), name, &m_decor, QStringLiteral("assets: illustrazione decor mancante → "));
}

std::optional<QImage> ResourceBundle::highlightsBackground(const QString& name)
{
    return load(
        QStringLiteral("highlights"), name, &m_highlights, QStringLiteral("assets: sfondo Highlights mancante → "));
}

// pointSize must be above zero, because the pixel ratio below is computed by dividing by it.
std::optional<QIcon> ResourceBundle::bundleIcon(const QString& name, const QList<int>& pixelSizes, double pointSize)
{
    const QString key = iconKey(name, pointSize);
    if (auto hit = m_icons.find(key); hit != m_icons.end())
        return hit->second;
    QIcon icon;
    const QString base = directory() + QStringLiteral("/icons/") + name;
    for (int pixels : pixelSizes) {
        QPixmap pixmap;
        const QString png = base + QLatin1Char('-') + QString::number(pixels) + QStringLiteral(".png");
        if (QFileInfo::exists(png))
            pixmap.load(png);
        // This covers both an absent PNG and one that failed to load, and it is decided for each
        // pixel size separately, so one icon can mix PNG and SVG sources.
        if (pixmap.isNull() && QFileInfo::exists(base + QStringLiteral(".svg"))) {
            QSvgRenderer renderer(base + QStringLiteral(".svg"));
            if (renderer.isValid()) {
                QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                renderer.render(&painter);
                painter.end();
                pixmap = QPixmap::fromImage(image);
            }
        }
        // A size that cannot be produced is left out; the icon is still returned with the others.
        if (pixmap.isNull())
            continue;
        // 36 pixels for an 18-point icon gives ratio 2, and 18 pixels gives ratio 1, so both
        // pixmaps measure 18 points.
        pixmap.setDevicePixelRatio(pixels / pointSize);
        icon.addPixmap(pixmap);
    }
    // Reached with no sizes when none of the requested ones could be made, or when pixelSizes is
    // empty. The failure is not cached, so the next call tries the files again.
    if (icon.availableSizes().isEmpty()) {
        qv::log(QStringLiteral("assets: icona mancante nel bundle → ") + name);
        return std::nullopt;
    }
    m_icons[key] = icon;
    return icon;
}
