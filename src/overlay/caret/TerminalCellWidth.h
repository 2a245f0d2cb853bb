#pragma once

#include <QString>

// How many terminal cells one user-perceived character takes, by the rules terminals follow for
// wide characters (wcwidth): East Asian wide and full-width characters and emoji take two cells,
// combining marks none, everything else one. Independent of the process locale.
namespace TerminalCellWidth {

[[nodiscard]] int ofScalar(char32_t c);
[[nodiscard]] int ofGrapheme(const QString& grapheme);

} // namespace TerminalCellWidth
