#pragma once

#include <QString>

#include <optional>

// How the statistics screens write their figures. Every function gives a defined text for any input
// (no duration, values that are not finite, counts at the integer limits).
namespace InsightsFormat {

// Groups of three digits from the right joined by the separator, "-" in front of a negative value;
// the lower integer limit included.
[[nodiscard]] QString groupDigits(qint64 value, const QString& separator);
// Groups of three digits joined as the interface language writes them (Italian 1000 → "1.000", English
// 13284 → "13,284").
[[nodiscard]] QString groupedNumber(qint64 value);
// An animated figure: rounded half away from zero, then grouped; "0" for a value that is not finite.
[[nodiscard]] QString animatedCount(double value);
// x rounded half away from zero; 0 when not finite, clamped to the 64-bit range.
[[nodiscard]] qint64 roundedClamped(double x);
// The speed against typing at 40 words per minute: one decimal in the interface language's way and "×" (120 →
// "3.0×" in English, "3,0×" in Italian).
[[nodiscard]] QString typingRatio(qint64 wpm);
// "m:ss" of a number of seconds rounded half away from zero (38 → "0:38", 3725 → "62:05").
[[nodiscard]] QString averageLength(double seconds);
// The total-words sentence of the day (dayOfYear from 1; 0 or less counts as 1). Translated.
[[nodiscard]] QString textEquivalent(qint64 totalWords, int dayOfYear);
// The share bar's label: "<1%" below half a percent, else the rounded percentage and "%".
[[nodiscard]] QString shareLabel(double share);
// The share bar's fill: a shown share is at least 40 points wide and never wider than the bar.
[[nodiscard]] double shareFillWidth(double shownShare, double barWidth);
// The fraction a pace band has of all timed dictations; 0 without any.
[[nodiscard]] double paceFraction(qint64 count, qint64 slow, qint64 medium, qint64 fast);
// The pace bar's fill: at least 40 points once a band with dictations is shown.
[[nodiscard]] double paceFillWidth(double shownFraction, double width, bool hasDictations);
// A percentage rounded half away from zero, "%" appended (0.333 → "33%").
[[nodiscard]] QString percent(double fraction);
// The filled part of a gauge, 0 to 1: 0 when the maximum is not positive or either value is not finite.
[[nodiscard]] double gaugeFraction(double value, double maxValue);
// The radius of the gauge's arc in a frame: the smaller of the height and half the width, less 5 %.
[[nodiscard]] double semicircleRadius(double width, double height);
// The sum of two counts, held at the 64-bit limits instead of wrapping.
[[nodiscard]] qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace InsightsFormat
