/*
 * Numbers strategies by their enum position and parses by comparing with the same codes, so both
 * directions agree.
 */
#include "overlay/caret/CaretStrategy.h"

QString rawValue(CaretStrategy strategy)
{
    return QStringLiteral("S%1").arg(int(strategy) + 1);
}

std::optional<CaretStrategy> caretStrategyFromRaw(const QString& raw)
{
    for (const CaretStrategy strategy : kAllCaretStrategies)
        if (rawValue(strategy) == raw)
            return strategy;
    return std::nullopt;
}
