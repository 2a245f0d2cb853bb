/*
 * Looks up the showcase's images by name through the shared resource bundle, with a table of
 * results kept by each of the dock and onboarding lookups and a plain pass-through for mockups.
 */
#include "onboarding/showcase/ShowcaseImages.h"

#include "uikit/ResourceBundle.h"

#include <map>

namespace ShowcaseImages {

std::optional<QImage> dockImage(const QString& name)
{
    // The table has no lock, which is why calls must stay on one thread.
    static std::map<QString, std::optional<QImage>> cache;
    if (const auto found = cache.find(name); found != cache.end())
        return found->second;
    return cache[name] = ResourceBundle::shared().dockIcon(name);
}

std::optional<QImage> onboardingImageCached(const QString& name)
{
    static std::map<QString, std::optional<QImage>> cache;
    if (const auto found = cache.find(name); found != cache.end())
        return found->second;
    return cache[name] = ResourceBundle::shared().onboardingImage(name);
}

std::optional<QImage> mockupImageAt(const QString& name, QSizeF size, double ratio)
{
    return ResourceBundle::shared().imageAt(QStringLiteral("mockups"), name, size, ratio);
}

} // namespace ShowcaseImages
