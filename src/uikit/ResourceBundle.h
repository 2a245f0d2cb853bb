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
// Main thread only.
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
    [[nodiscard]] std::optional<QImage> mascotImage(const QString& name);
    [[nodiscard]] std::optional<QImage> decorIllustration(const QString& name);
    [[nodiscard]] std::optional<QImage> highlightsBackground(const QString& name);

    // The icons cache key: name, "@", the point size with at least one decimal ("status-idle@18.0").
    [[nodiscard]] static QString iconKey(const QString& name, double pointSize);
    // Reads an image file; SVG at svgScale with that device pixel ratio.
    [[nodiscard]] static std::optional<QImage> readImage(const QString& path);

private:
    using Cache = std::map<QString, QImage>;
    std::optional<QImage> load(const QString& folder, const QString& name, Cache* cache, const QString& missingLine);

    Cache m_dock;
    Cache m_mascot;
    Cache m_decor;
    Cache m_highlights;
    std::map<QString, QIcon> m_icons;
};
