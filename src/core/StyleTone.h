#pragma once

#include <QString>

#include <array>
#include <functional>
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

// What the tone code needs to know of an installed style pack. The personalization subsystem installs
// the real one; until then no pack is installed.
struct StylePackView {
    std::function<bool()> isInstalled;
    // The pack's display name, none without a pack.
    std::function<std::optional<QString>()> name;
    // The pack's rules text for a category, none when absent or empty.
    std::function<std::optional<QString>(StyleCategory)> rules;
};
void setStylePackView(StylePackView view);
[[nodiscard]] StylePackView stylePackView();

// The tone a stored raw value stands for: missing or unknown gives casual; imported only while a
// style pack is installed.
[[nodiscard]] StyleTone resolveStyleTone(const std::optional<QString>& stored);
// The final-formatting rule line of a tone, never empty.
[[nodiscard]] QString stylePromptRule(StyleCategory category, StyleTone tone);
