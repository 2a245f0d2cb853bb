#include "overlay/caret/TerminalCellWidth.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace TerminalCellWidth {

namespace {
struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide (W) and Fullwidth (F) blocks and the emoji blocks terminals draw two cells wide.
constexpr std::array<Range, 30> kWide { {
    { 0x1100, 0x115F }, // Hangul Jamo initials
    { 0x231A, 0x231B }, { 0x2329, 0x232A }, { 0x23E9, 0x23EC }, { 0x23F0, 0x23F0 }, { 0x23F3, 0x23F3 },
    { 0x25FD, 0x25FE }, { 0x2614, 0x2615 }, { 0x2648, 0x2653 }, { 0x26AA, 0x26AB }, { 0x26BD, 0x26BE },
    { 0x26C4, 0x26C5 }, { 0x26F5, 0x26F5 }, { 0x26FA, 0x26FA }, { 0x2705, 0x2705 }, { 0x2728, 0x2728 },
    { 0x274C, 0x274C }, { 0x2E80, 0x303E }, // CJK radicals, punctuation
    { 0x3041, 0x33FF }, // kana, CJK symbols
    { 0x3400, 0x4DBF }, // CJK extension A
    { 0x4E00, 0x9FFF }, // CJK unified ideographs
    { 0xA000, 0xA4CF }, // Yi
    { 0xAC00, 0xD7A3 }, // Hangul syllables
    { 0xF900, 0xFAFF }, // CJK compatibility ideographs
    { 0xFE30, 0xFE4F }, // CJK compatibility forms
    { 0xFF00, 0xFF60 }, // full-width forms
    { 0xFFE0, 0xFFE6 }, { 0x1F300, 0x1F64F }, // pictographs, emoticons
    { 0x1F900, 0x1F9FF }, // supplemental symbols and pictographs
    { 0x20000, 0x3FFFD }, // CJK extensions B and beyond
} };

constexpr std::array<Range, 3> kMoreWide { {
    { 0x1F680, 0x1F6FF }, // transport and map symbols
    { 0x1FA70, 0x1FAFF }, // symbols and pictographs extended A
    { 0x1F1E6, 0x1F1FF }, // regional indicators (flags)
} };

bool inRanges(char32_t c, const auto& ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}
} // namespace

int ofScalar(char32_t c)
{
    if (c == 0)
        return 0;
    const auto category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || c == 0x200B || c == 0x200D
        || (c >= 0xFE00 && c <= 0xFE0F))
        return 0;
    if (inRanges(c, kWide) || inRanges(c, kMoreWide))
        return 2;
    return 1;
}

int ofGrapheme(const QString& grapheme)
{
    const auto scalars = grapheme.toUcs4();
    if (scalars.isEmpty())
        return 0;
    // A text-style symbol asked to show as emoji (U+FE0F) takes the emoji's two cells.
    if (scalars.contains(0xFE0F))
        return 2;
    return std::max(ofScalar(scalars.front()), 1);
}

} // namespace TerminalCellWidth
