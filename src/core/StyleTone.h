#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <array>
#include <optional>

// Writing-style categories and tones. The personalization subsystem owns the finishing passes and the
// style packs; these are the parts the settings and the cleanup prompt need.
enum class StyleCategory { personal, work, email, other };
enum class StyleTone { formal, casual, excited, imported };

inline constexpr std::array<StyleCategory, 4> allStyleCategories { StyleCategory::personal, StyleCategory::work,
    StyleCategory::email, StyleCategory::other };

[[nodiscard]] QString rawValue(StyleCategory category);
[[nodiscard]] QString rawValue(StyleTone tone);
[[nodiscard]] std::optional<StyleCategory> styleCategoryFromRaw(const QString& raw);
[[nodiscard]] std::optional<StyleTone> styleToneFromRaw(const QString& raw);

// What the tone code needs to know of an installed style pack. The personalization subsystem has the real one.
class StylePackView {
public:
    virtual ~StylePackView() = default;
    [[nodiscard]] virtual bool isInstalled() const = 0;
    // The pack's display name, none without a pack.
    [[nodiscard]] virtual std::optional<QString> name() const = 0;
    // The pack's rules text for a category, none when absent or empty.
    [[nodiscard]] virtual std::optional<QString> rules(StyleCategory category) const = 0;
};

// No pack is installed (said once in the log when asked).
class NullStylePackView final : public StylePackView, public NullRole {
public:
    [[nodiscard]] bool isInstalled() const override;
    [[nodiscard]] std::optional<QString> name() const override;
    [[nodiscard]] std::optional<QString> rules(StyleCategory category) const override;
};

// The tone a stored raw value stands for: missing or unknown gives casual; imported only while the
// given style pack is installed.
[[nodiscard]] StyleTone resolveStyleTone(const std::optional<QString>& stored, const StylePackView& pack);
// The final-formatting rule line of a tone, never empty; the imported tone's comes from the given pack.
[[nodiscard]] QString stylePromptRule(StyleCategory category, StyleTone tone, const StylePackView& pack);
