#pragma once

#include "platform/CaretAccess.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The caret of a terminal's input prompt: the prompt nearest the bottom of the focused terminal's
// text and the cell right after what was typed there. Line offsets count UTF-16 units; indexes and
// columns inside a line count user-perceived characters.
namespace TerminalPromptCaret {

struct Line {
    int offset = 0;
    QString text;
    bool operator==(const Line&) const = default;
};

struct Caret {
    int lineOffset = 0;
    int column = 0;
    bool operator==(const Caret&) const = default;
};

[[nodiscard]] std::vector<Line> linesWithOffsets(const QString& text);
[[nodiscard]] std::optional<Caret> findPromptCaret(const std::vector<Line>& lines, bool strict);
[[nodiscard]] std::optional<int> lastPromptMarker(const QStringList& characters);
[[nodiscard]] bool isInputPlaceholder(const QString& text);
// The caret found in a text, strict pass first.
[[nodiscard]] std::optional<Caret> caretInText(const QString& text);
// The number of cells before a column of a line: wide characters take two, a column past the end
// of the line one cell per missing character.
[[nodiscard]] int cellsBefore(const QString& line, int column);
// The caret's cell rectangle in accessibility coordinates: a grid of equal cells that starts at the
// first character of the caret's line.
[[nodiscard]] std::optional<QRectF> terminalCellRect(CaretAccess::Element& element);

} // namespace TerminalPromptCaret
