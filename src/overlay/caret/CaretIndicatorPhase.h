#pragma once

#include <QString>

#include <array>
#include <optional>

// What the caret indicator says: the microphone records, or the text is being prepared.
enum class CaretIndicatorPhase { listening, writing };

inline constexpr std::array<CaretIndicatorPhase, 2> kAllCaretIndicatorPhases { CaretIndicatorPhase::listening,
    CaretIndicatorPhase::writing };

[[nodiscard]] inline QString rawValue(CaretIndicatorPhase phase)
{
    return phase == CaretIndicatorPhase::listening ? QStringLiteral("listening") : QStringLiteral("writing");
}
