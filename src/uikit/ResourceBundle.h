#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// Images of the program's resources folder, one loader per folder, each image decoded once.
// Our artwork is SVG (rasterised at four times its own size, so its point size is the SVG's);
// PNG and JPEG files are served first where a folder holds them. A miss is logged at every call.
// Pictures drawn large (the mascots, the phone's screen) are drawn instead at the size and device
// pixel ratio they are shown at, and kept per that size. Main thread only.
class ResourceBundle final {
public:
    static constexpr double svgScale = 4.0;

    // The folder everything is looked up in.
    [[nodiscard]] static QString directory();
    [[nodiscard]] static ResourceBundle& shared();

    [[nodiscard]] std::optional<QString> onboardingAssetURL(const QString& name, const QString& extension) const;
    [[nodiscard]] std::optional<QImage> onboardingImage(const QString& name);
    // One pixmap per pixel size ("icons/<name>-<px>.png", else "icons/<name>.svg" drawn at px).
    [[nodiscard]] std::optional<QIcon> bundleIcon(const QString& name, const QList<int>& pixelSizes, double pointSize);
    [[nodiscard]] std::optional<QImage> dockIcon(const QString& name);
    // A mascot's size in points; none (logged once) when its image is missing.
    [[nodiscard]] std::optional<QSizeF> mascotSize(const QString& name);
    [[nodiscard]] std::optional<QImage> mascotImage(const QString& name, QSizeF size, double ratio);
    [[nodiscard]] std::optional<QImage> decorIllustration(const QString& name);
    [[nodiscard]] std::optional<QImage> highlightsBackground(const QString& name);

    // "<folder>/<name>" drawn at size points with ratio device pixels per point, kept per pixel size
    // unless keep is false; none when missing (logged once per name).
    [[nodiscard]] std::optional<QImage> imageAt(
        const QString& folder, const QString& name, QSizeF size, double ratio, bool keep = true);
    // The size that image has in points: an SVG's own size, a raster image's pixels.
    [[nodiscard]] std::optional<QSizeF> naturalSize(const QString& folder, const QString& name);
    // The bytes of every image kept.
    [[nodiscard]] qint64 bytesHeld() const;

    // The icons cache key: name, "@", the point size with at least one decimal ("status-idle@18.0").
    [[nodiscard]] static QString iconKey(const QString& name, double pointSize);
    // Reads an image file; SVG at svgScale with that device pixel ratio.
    [[nodiscard]] static std::optional<QImage> readImage(const QString& path);
    // Reads an image file drawn at size points with ratio device pixels per point.
    [[nodiscard]] static std::optional<QImage> readImageAt(const QString& path, QSizeF size, double ratio);

private:
    using Cache = std::map<QString, QImage>;
    std::optional<QImage> load(const QString& folder, const QString& name, Cache* cache, const QString& missingLine);

    struct Source {
        QString path;
        QSizeF natural;
    };
    const std::optional<Source>& source(const QString& folder, const QString& name);

    Cache m_dock;
    std::map<QString, std::optional<Source>> m_sources; // by "<folder>/<name>", misses included
    Cache m_drawn; // by "<folder>/<name>@<width>x<height>"

    Cache m_decor;
    Cache m_highlights;
    std::map<QString, QIcon> m_icons;
};
