#pragma once

#include <QString>

// How figures are written in an interface language: Latin digits in all twelve, with the language's own marks
// between thousands and before decimals.
namespace NumberText {

// What joins groups of three digits: "." in Italian, German, Spanish and Portuguese, a narrow no-break space in
// French, a no-break space in Russian, "," elsewhere.
[[nodiscard]] QString groupSeparator(const QString& language);
// What stands before the decimals: "," where thousands are joined by "." or a space, "." elsewhere.
[[nodiscard]] QChar decimalSeparator(const QString& language);
// x with one decimal, rounded as printf rounds, with the current interface language's decimal mark (12.34 → "12.3"
// in English, "12,3" in German).
[[nodiscard]] QString oneDecimal(double x);

} // namespace NumberText
