#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The illustrations' images from the resources folder. Main thread only.
namespace ShowcaseImages {

// A dock icon ("dock/<name>"), looked up once per name: a miss is logged once, not at every frame.
[[nodiscard]] std::optional<QImage> dockImage(const QString& name);
// An onboarding image through the shared cache: the first request of a name loads (and logs a miss),
// every later one reuses the result, a miss included.
[[nodiscard]] std::optional<QImage> onboardingImageCached(const QString& name);
// "mockups/<name>" (PNG, else our SVG) drawn at size points and ratio device pixels per point, kept per
// that size; a missing resource logs "assets: mockup mancante → <name>" once.
[[nodiscard]] std::optional<QImage> mockupImageAt(const QString& name, QSizeF size, double ratio);

} // namespace ShowcaseImages
