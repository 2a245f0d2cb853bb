#pragma once

#include "core/StyleTone.h"

// The style pack installed in the current account's folder, as the tone code sees it.
class StoredStylePack final : public StylePackView {
public:
    [[nodiscard]] bool isInstalled() const override;
    [[nodiscard]] std::optional<QString> name() const override;
    [[nodiscard]] std::optional<QString> rules(StyleCategory category) const override;
};
