#pragma once

#include <QString>

#include <array>
#include <optional>

// How the caret rectangle was found, in the order the locator tries them.
enum class CaretStrategy { terminalCell, axBounds, fieldFrame, pill };

inline constexpr std::array<CaretStrategy, 4> kAllCaretStrategies { CaretStrategy::terminalCell,
    CaretStrategy::axBounds, CaretStrategy::fieldFrame, CaretStrategy::pill };

// "S1" … "S4".
[[nodiscard]] QString rawValue(CaretStrategy strategy);
// Exactly the four raw values; anything else gives none.
[[nodiscard]] std::optional<CaretStrategy> caretStrategyFromRaw(const QString& raw);
