/*
 * Searches a terminal's text from the bottom line up for a prompt and turns the place after the
 * typed input into a cell rectangle. terminalCellRect drives it: caretInText splits the text into
 * lines, findPromptCaret runs strictly and then, if that finds nothing, loosely, and cellsBefore
 * converts the resulting column into cells. Line offsets stay in UTF-16 units because the
 * accessibility range starts from them, while columns index grapheme lists, so the two must not be
 * added together.
 */
#include "overlay/caret/TerminalPromptCaret.h"

#include "overlay/caret/CaretRects.h"
#include "overlay/caret/TerminalCellWidth.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace TerminalPromptCaret {

namespace {
// A grapheme of several UTF-16 units, such as a surrogate pair or a letter with a combining mark,
// never matches.
bool isOneOf(const QString& character, std::u16string_view set)
{
    return character.size() == 1 && set.find(character.front().unicode()) != std::u16string_view::npos;
}

bool isPromptMarker(const QString& c)
{
    return isOneOf(c, u"\u276F\u203A\u00BB\u25B8\u25B6>$%#");
}

// Blanks count as rules, so firstNonRule skips a box's side border and the indentation after it in
// one go.
bool isRule(const QString& c)
{
    return isOneOf(c, u"\u2502\u2503\u2551\u258C\u258F|\u254E\u2506\u250A \u00A0");
}

bool isFrame(const QString& c)
{
    return isOneOf(
        c, u"\u256D\u256E\u256F\u2570\u2500\u2501\u2550\u250C\u2510\u2514\u2518\u251C\u2524\u2502\u2503\u2551 \u00A0");
}

bool isBlankAfterMarker(const QString& c)
{
    return c == QLatin1String(" ") || c == QStringLiteral("\u00A0") || c == QLatin1String("\t")
        || Text::isWhitespace(c);
}

// True for an empty list and for a line of blanks, since isFrame accepts spaces.
bool isFrameOnly(const QStringList& characters)
{
    return std::all_of(characters.cbegin(), characters.cend(), isFrame);
}

std::optional<int> firstNonRule(const QStringList& characters)
{
    for (int i = 0; i < characters.size(); ++i)
        if (!isRule(characters[i]))
            return i;
    return std::nullopt;
}

// The prompt line's marker index for one pass, or none when the line is no prompt line.
std::optional<int> markerOf(const QStringList& characters, bool strict)
{
    if (characters.isEmpty() || isFrameOnly(characters))
        return std::nullopt;
    const auto p = firstNonRule(characters);
    if (!p)
        return std::nullopt;
    // The loose pass accepts a marker after other text: in "user$ ls" the strict pass stops at
    // "u", the loose one returns 4.
    if (!strict)
        return lastPromptMarker(characters);
    if (!isPromptMarker(characters[*p]))
        return std::nullopt;
    if (*p + 1 < characters.size() && !isBlankAfterMarker(characters[*p + 1]))
        return std::nullopt;
    return p;
}

QString joined(const QStringList& characters, int from, int to)
{
    QString text;
    for (int i = from; i < to; ++i)
        text += characters[i];
    return text;
}
} // namespace

std::vector<Line> linesWithOffsets(const QString& text)
{
    std::vector<Line> lines;
    int offset = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        lines.push_back({ offset, line });
        // The extra one is the newline that split removed: "ab\ncd" gives offsets 0 and 3.
        offset += int(line.size()) + 1;
    }
    return lines;
}

// Keeps the last marker followed by a blank or the line's end, so "a > b $ ls" gives 6 and the "$"
// of "$HOME" is passed over.
std::optional<int> lastPromptMarker(const QStringList& characters)
{
    std::optional<int> candidate;
    for (int i = 0; i < characters.size(); ++i) {
        if (!isPromptMarker(characters[i]))
            continue;
        if (i + 1 == characters.size() || isBlankAfterMarker(characters[i + 1]))
            candidate = i;
    }
    return candidate;
}

bool isInputPlaceholder(const QString& text)
{
    static const std::array<QString, 8> placeholders { QStringLiteral("Message "), QStringLiteral("Try \""),
        QStringLiteral("Try \u201C"), QStringLiteral("Type your message"), QStringLiteral("Ask Codex"),
        QStringLiteral("Send a message"), QStringLiteral("Type a message"), QStringLiteral("What would you like") };
    const QString trimmed = Text::trimSpacesAndTabs(text);
    return std::any_of(placeholders.cbegin(), placeholders.cend(),
        [&](const QString& prefix) { return trimmed.startsWith(prefix, Qt::CaseSensitive); });
}

std::optional<Caret> findPromptCaret(const std::vector<Line>& lines, bool strict)
{
    for (int index = int(lines.size()) - 1; index >= 0; --index) {
        const QStringList characters = Text::graphemes(lines[index].text);
        const auto p = markerOf(characters, strict);
        if (!p)
            continue;
        // Skips the marker and the blank after it. In "│ > hi │" the marker is at 2, start is 4
        // and trimming takes end from 8 to 6, the caret's column. A bare ">" gives start 2 in a
        // line of one character; cellsBefore accepts such a column.
        const int start = *p + 2;
        int end = int(characters.size());
        while (end > start && (isRule(characters[end - 1]) || isFrame(characters[end - 1])))
            --end;
        const bool typed = end > start && !isInputPlaceholder(joined(characters, start, end));
        Caret caret { lines[index].offset, typed ? end : start };
        // Typed input that wraps goes on in the lines below, up to the box's border or another prompt.
        for (size_t k = size_t(index) + 1; k < lines.size(); ++k) {
            const QStringList next = Text::graphemes(lines[k].text);
            if (next.isEmpty() || isFrameOnly(next))
                break;
            const auto q = firstNonRule(next);
            if (!q || isPromptMarker(next[*q]))
                break;
            int e = int(next.size());
            bool survives = true;
            // Stops at the first non-rule character, which keeps the index from going below zero.
            // That character may itself be a frame: "▌──" is not frame-only, yet trimming reaches
            // its first "─" and the line ends the input.
            while (isRule(next[e - 1]) || isFrame(next[e - 1])) {
                if (e - 1 <= *q) {
                    survives = false;
                    break;
                }
                --e;
            }
            if (!survives)
                break;
            caret = { lines[k].offset, e };
        }
        return caret;
    }
    return std::nullopt;
}

std::optional<Caret> caretInText(const QString& text)
{
    const auto lines = linesWithOffsets(text);
    // A strict prompt higher up wins over a loose one nearer the bottom.
    if (auto strict = findPromptCaret(lines, true))
        return strict;
    return findPromptCaret(lines, false);
}

int cellsBefore(const QString& line, int column)
{
    const QStringList characters = Text::graphemes(line);
    int cells = 0;
    for (int i = 0; i < column; ++i)
        cells += i < characters.size() ? TerminalCellWidth::ofGrapheme(characters[i]) : 1;
    return cells;
}

std::optional<QRectF> terminalCellRect(CaretAccess::Element& element)
{
    const auto value = element.value();
    if (value.kind != CaretAccess::Value::Kind::Text || value.text.isEmpty())
        return std::nullopt;
    const auto caret = caretInText(value.text);
    if (!caret)
        return std::nullopt;
    const auto first = element.boundsForRange(caret->lineOffset, 1);
    if (!CaretRects::passesCaretTest(first) || !(first->width() > 0.5))
        return std::nullopt;
    // The line's text, to count wide characters in cells (the first one may itself be wide).
    const int lineEnd = int(value.text.indexOf(QLatin1Char('\n'), caret->lineOffset));
    const QString line = value.text.mid(caret->lineOffset, lineEnd < 0 ? -1 : lineEnd - caret->lineOffset);
    const QStringList characters = Text::graphemes(line);
    // A first character two cells wide and measuring 16 gives a cell of 8. The floor of 1 keeps a
    // zero-width first character from causing a division by zero.
    const int firstCells = characters.isEmpty() ? 1 : std::max(TerminalCellWidth::ofGrapheme(characters.front()), 1);
    const double cell = std::max(first->width() / firstCells, 1.0);
    return QRectF(first->x() + cell * cellsBefore(line, caret->column), first->y(), cell, first->height());
}

} // namespace TerminalPromptCaret
