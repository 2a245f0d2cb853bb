#pragma once

#include <QFont>

// The overlays' text is sized in logical pixels, the unit of every other length they draw and of the
// kit's fonts: a size in points grows with the screen's dots per inch and no longer fits its box.
namespace OverlayFonts {

// The application's font at a size (in logical pixels) and weight.
[[nodiscard]] QFont system(double pixels, QFont::Weight weight = QFont::Normal);
// The font at a size, its family, weight and style kept.
[[nodiscard]] QFont sized(QFont font, double pixels);
// The size of a font in logical pixels (a font sized in points is converted at the screen's resolution).
[[nodiscard]] double pixels(const QFont& font);

} // namespace OverlayFonts
