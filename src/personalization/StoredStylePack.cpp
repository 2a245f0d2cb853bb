/*
 * Passes the tone code's questions on to the shared pack store, holding no state, so an installed
 * or removed pack shows at the next call.
 */
#include "personalization/StoredStylePack.h"

#include "personalization/PackStore.h"

bool StoredStylePack::isInstalled() const
{
    return StylePacks::isInstalled();
}

std::optional<QString> StoredStylePack::name() const
{
    const auto pack = StoredPacks().style();
    return pack ? std::optional<QString>(pack->nome) : std::nullopt;
}

std::optional<QString> StoredStylePack::rules(StyleCategory category) const
{
    return StylePacks::rules(category);
}
