#include "onboarding/showcase/ShowcaseImages.h"

#include "platform/Log.h"
#include "uikit/ResourceBundle.h"

#include <QFileInfo>

#include <map>

namespace ShowcaseImages {

std::optional<QImage> dockImage(const QString& name)
{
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

std::optional<QImage> mockupImage(const QString& name)
{
    const QString base = ResourceBundle::directory() + QStringLiteral("/mockups/") + name;
    for (const QString& extension : { QStringLiteral(".png"), QStringLiteral(".svg") }) {
        if (QFileInfo::exists(base + extension))
            return ResourceBundle::readImage(base + extension);
    }
    qv::log(QStringLiteral("assets: mockup mancante → ") + name);
    return std::nullopt;
}

} // namespace ShowcaseImages
