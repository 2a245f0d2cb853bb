#pragma once

#include <QString>

#include <array>
#include <optional>

// The six sections of the main window, in sidebar order. Raw values are what other subsystems and the
// screenshot mode pass around; they match exactly, case included.
enum class MainSection { dictation, audios, insights, dictionary, snippets, style };

namespace MainSections {

inline constexpr std::array<MainSection, 6> allCases { MainSection::dictation, MainSection::audios,
    MainSection::insights, MainSection::dictionary, MainSection::snippets, MainSection::style };

[[nodiscard]] QString rawValue(MainSection section);
// None for any other text ("Dictation" and "home" included).
[[nodiscard]] std::optional<MainSection> fromRawValue(const QString& raw);
// Translated each time it is asked; "Insights" is the same word in every language.
[[nodiscard]] QString title(MainSection section);

} // namespace MainSections
