/*
 * Builds two scripted agent sessions as lists of lines for a given film time and paints such a
 * list as a terminal window. The scripts carry nothing from one moment to the next: a call builds
 * its whole list anew from t, so moments can be shown in any order. The view keeps the last list
 * handed to it and asks for a repaint only when the list or the active flag differs. Painting
 * shows the last rows that fit and places characters on a grid whose cell is the advance of a
 * regular-weight M, so widths are counted in characters.
 */
#include "onboarding/showcase/AgenticTerminalView.h"

#include "uikit/KitPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace TerminalPalette {
// Made at the first call and kept until the program ends, so references to these colours, also
// those passed on by blink(), stay valid.
const QColor& text()
{
    static const QColor c = QColor::fromRgbF(0.86f, 0.86f, 0.86f);
    return c;
}
const QColor& dim()
{
    static const QColor c = QColor::fromRgbF(0.55f, 0.55f, 0.55f);
    return c;
}
const QColor& orange()
{
    static const QColor c = QColor::fromRgbF(0.843f, 0.467f, 0.341f);
    return c;
}
const QColor& green()
{
    static const QColor c = QColor::fromRgbF(0.306f, 0.729f, 0.396f);
    return c;
}
const QColor& blue()
{
    static const QColor c = QColor::fromRgbF(0.55f, 0.70f, 1.0f);
    return c;
}
} // namespace TerminalPalette

namespace {
using namespace TerminalPalette;

// Built at the first call, since a QFont needs the QGuiApplication, which does not exist yet when
// file-level objects are made. The grid's cell width is measured with this face.
const QFont& regularFont()
{
    static const QFont f = KitPaint::monospacedFont(12.5, QFont::Normal);
    return f;
}
// Must share the regular face's advance: drawSpans() moves on by the regular cell width after bold
// text too, and a wider face would run into the next span.
const QFont& boldFont()
{
    static const QFont f = KitPaint::monospacedFont(12.5, QFont::DemiBold);
    return f;
}

TSpan span(const QString& text, const QColor& color, bool bold = false)
{
    return { text, color, bold };
}
TLine line(QList<TSpan> spans)
{
    return TLine::text(std::move(spans));
}

// One unit of hertz is one colour phase, not a full blink: at 4 the colour changes every 0.25 s,
// so t = 0.3 gives floor(1.2) = 1, dim, and t = 0.5 gives 2, text.
const QColor& blink(double t, double hertz)
{
    return int(std::floor(hertz * t)) % 2 != 0 ? dim() : text();
}

// A tool line with its bullet blinking until the tool is done, then its result.
void tool(
    QList<TLine>& lines, double t, const QString& verb, const QString& argument, double done, const QString& result)
{
    lines << line({ span(QStringLiteral("⏺ "), t < done ? blink(t, 4) : green()), span(verb, text(), true),
        span(argument, text()) });
    // The result appears at the same t at which the bullet turns green, so a tool takes two lines
    // while running and three once done, and what follows moves down a row.
    if (t >= done)
        lines << line({ span(QStringLiteral("  ⎿  "), dim()), span(result, dim()) });
    lines << TLine::blank();
}

// The cursor block shares the prompt's line, so gaining or losing focus changes no line count and
// moves no row.
void promptBox(QList<TLine>& lines, bool active)
{
    lines << TLine::rule(dim());
    QList<TSpan> prompt { span(QStringLiteral("❯ "), text()) };
    if (active)
        prompt << span(QStringLiteral("█"), text());
    lines << line(prompt) << TLine::rule(dim()) << line({ span(QStringLiteral("  ? for shortcuts"), dim()) });
}

// The highlight sits on row 1 until 8.35 and then jumps to row 3, while typing starts at 8.6. In
// between, row 3 is highlighted but still shows its placeholder.
void question(QList<TLine>& lines, double t, bool active)
{
    const int selected = t < 8.35 ? 1 : 3;
    const QString typed = demoAnswer.left(demoAnswerLength(t));
    lines << TLine::rule(dim());
    lines << line({ span(QStringLiteral(" ☐ Database"), text(), true) });
    lines << line({ span(QStringLiteral("Which database should store the sessions?"), text(), true) });
    const struct {
        QString name;
        QString description;
    } options[] = { { QStringLiteral("Postgres"), QStringLiteral("Durable, already in the stack") },
        { QStringLiteral("SQLite"), QStringLiteral("Single file, zero setup") } };
    for (int i = 0; i < 2; ++i) {
        const bool on = selected == i + 1;
        lines << line({ span(on ? QStringLiteral("❯ ") : QStringLiteral("  "), blue()),
            span(QString::number(i + 1) + QStringLiteral(". ") + options[i].name, on ? blue() : text()) });
        lines << line({ span(QStringLiteral("     ") + options[i].description, dim()) });
    }
    const bool third = selected == 3;
    QList<TSpan> last { span(third ? QStringLiteral("❯ ") : QStringLiteral("  "), blue()),
        span(QStringLiteral("3. "), third ? blue() : text()) };
    // The placeholder takes the highlight's blue, but typed characters have the plain text colour
    // even though their row is selected.
    if (!typed.isEmpty())
        last << span(typed, text());
    else
        last << span(QStringLiteral("Type something."), third ? blue() : text());
    if (third && active)
        last << span(QStringLiteral("█"), text());
    lines << line(last);
    lines << TLine::rule(dim());
    lines << line({ span(QStringLiteral("  4. Chat about this"), text()) });
    lines << line({ span(t < 8.35 ? QStringLiteral("Enter to select · ↑/↓ to navigate · Esc to cancel")
                                  : QStringLiteral("Enter to select · ↑/↓ to navigate · ctrl+g to edit in Vim · Esc "
                                                   "to cancel"),
        dim()) });
}
} // namespace

TLine demoThinkingLine(double t, double start)
{
    static const QStringList glyphs { QStringLiteral("·"), QStringLiteral("✢"), QStringLiteral("✳"),
        QStringLiteral("✶"), QStringLiteral("✻"), QStringLiteral("✽") };
    // Eight glyphs a second, so the six repeat every 0.75 s: t = 2.5 gives 20 % 6 = 2, the third
    // glyph. A negative t can leave a negative remainder, which the max() below turns into index
    // 0.
    const int frame = int(std::floor(8 * t)) % 6;
    // The count begins at 3 rather than 0: with start 10.45, t = 13 gives floor(2.55) + 3 = 5.
    const int seconds = int(std::floor(t - start)) + 3;
    return line(
        { span(glyphs[std::max(frame, 0)] + QLatin1Char(' '), orange()), span(QStringLiteral("Thinking… "), orange()),
            span(QStringLiteral("(%1s · esc to interrupt)").arg(seconds), dim()) });
}

// Typing runs evenly over one second. The answer has 49 characters, so t = 9.1 gives floor(0.5 *
// 49) = 24; the clamp gives 0 before 8.6 and the full length after 9.6, which keeps the cut within
// the text.
int demoAnswerLength(double t)
{
    return int(std::floor(std::clamp(t - 8.6, 0.0, 1.0) * double(demoAnswer.size())));
}

// The two early returns split the session into work before 3, the question before 10.45, and the
// answered state after it. The Read and Update blocks come before both returns, so they stay as
// history in all three.
QList<TLine> claudeDemoLines(double t, bool active)
{
    QList<TLine> lines;
    lines << line(
        { span(QStringLiteral("> "), dim()), span(QStringLiteral("add session-based login to the web app"), dim()) });
    lines << TLine::blank();
    if (t >= 0.4)
        tool(lines, t, QStringLiteral("Read"), QStringLiteral("(src/auth.ts)"), 0.8, QStringLiteral("Read 142 lines"));
    if (t >= 1.3)
        tool(lines, t, QStringLiteral("Update"), QStringLiteral("(src/auth.ts)"), 1.8,
            QStringLiteral("Updated src/auth.ts with 18 additions and 4 removals"));
    if (t < 3) {
        if (t >= 2)
            lines << demoThinkingLine(t, 2) << TLine::blank();
        promptBox(lines, active);
        return lines;
    }
    if (t < 10.45) {
        question(lines, t, active);
        return lines;
    }
    // The question box is replaced by its outcome. The full answer can stand here because typing
    // ended at 9.6, well before this branch is reached.
    lines << line(
        { span(QStringLiteral("⏺ "), green()), span(QStringLiteral("User answered Claude's questions:"), text()) });
    lines << line({ span(QStringLiteral("  ⎿  · Which database should store the sessions?"), dim()) });
    lines << line({ span(QStringLiteral("     → "), dim()), span(demoAnswer, text()) });
    lines << TLine::blank();
    if (t >= 11.05)
        tool(lines, t, QStringLiteral("Write"), QStringLiteral("(src/db/sessions.sql)"), 11.45,
            QStringLiteral("Wrote 24 lines to src/db/sessions.sql"));
    if (t >= 11.95)
        tool(lines, t, QStringLiteral("Bash"), QStringLiteral("(npm test)"), 12.55,
            QStringLiteral("42 passed, 0 failed"));
    if (t >= 13.2) {
        lines << line({ span(QStringLiteral("⏺ "), text()),
            span(QStringLiteral("Session login is in place: Postgres sessions table, 30-day expiry."), text()) });
        lines << line({ span(QStringLiteral("  All 42 tests pass."), text()) });
    } else {
        // Stays below the tools, also while one is running, until the summary takes its place at
        // 13.2. Its seconds count from the answer, not from the film's start.
        lines << demoThinkingLine(t, 10.45);
    }
    lines << TLine::blank();
    promptBox(lines, active);
    return lines;
}

// Takes no active flag because its prompt has no cursor block: the lines are the same with or
// without focus. Steps stay once their time is reached, and the line below them is Working until
// 11.9, then the summary.
QList<TLine> codexDemoLines(double t)
{
    QList<TLine> lines;
    lines << line(
        { span(QStringLiteral("› "), dim()), span(QStringLiteral("write tests for the session store"), text()) });
    lines << TLine::blank();
    if (t >= 0.9)
        lines << line({ span(QStringLiteral("• "), text()), span(QStringLiteral("Explored"), text(), true) });
    // The blank line comes with the result, not with the heading, so between 0.9 and 1.2 the
    // heading stands directly above the Working line.
    if (t >= 1.2)
        lines << line(
            { span(QStringLiteral("  └ "), dim()), span(QStringLiteral("Read session.ts, session.test.ts"), dim()) })
              << TLine::blank();
    if (t >= 5.5)
        lines << line({ span(QStringLiteral("• "), text()), span(QStringLiteral("Edited "), text(), true),
            span(QStringLiteral("src/session.test.ts "), text()), span(QStringLiteral("(+86 -0)"), green()) })
              << TLine::blank();
    if (t >= 8.8)
        lines << line({ span(QStringLiteral("• "), text()), span(QStringLiteral("Ran "), text(), true),
            span(QStringLiteral("npm test -- session"), text()) });
    if (t >= 9.2)
        lines << line({ span(QStringLiteral("  └ "), dim()), span(QStringLiteral("6 passed"), dim()) })
              << TLine::blank();
    if (t < 11.9) {
        // Bullet and word share one colour and so blink together, six phases a second. The seconds
        // shown start at 4: t = 11.8 reads 15s.
        const QColor& c = blink(t, 6);
        lines << line({ span(QStringLiteral("• "), c), span(QStringLiteral("Working"), c, true),
            span(QStringLiteral(" (%1s • esc to interrupt)").arg(int(std::floor(t)) + 4), dim()) });
    } else {
        lines << line({ span(QStringLiteral("• "), text()),
            span(QStringLiteral("Added 6 tests for the session store, all passing."), text()) });
    }
    lines << TLine::blank();
    lines << line({ span(QStringLiteral("› "), text()) });
    lines << line({ span(QStringLiteral("  ? for shortcuts"), dim()) });
    return lines;
}

AgenticTerminalView::AgenticTerminalView(const QString& title, const QString& status, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_status(status)
{
    // The corners outside the rounded outline are left unpainted, so what lies behind must show
    // through. Mouse events pass to the widget beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool AgenticTerminalView::setActive(bool active)
{
    if (active == m_active)
        return false;
    m_active = active;
    update();
    return true;
}

// Takes a full list each time and compares it by value, so a frame in which no glyph, colour or
// text changed costs a comparison but no repaint.
bool AgenticTerminalView::setLines(const QList<TLine>& lines)
{
    if (lines == m_lines)
        return false;
    m_lines = lines;
    update();
    return true;
}

// Takes off the title bar (30), the padding (16) and the status bar (19), then divides by the row
// pitch of 17: a height of 320 gives 255 / 17 = 15. At least 1, even when the window is too low
// for a row.
int AgenticTerminalView::rows(double height)
{
    return std::max(1, int(std::floor((height - 30 - 16 - 19) / 17)));
}

// The 24 is a margin of 12 on both sides, the left one matching the x at which paint() starts its
// lines. The floor of 10 keeps the box drawing in drawLine() supplied with room for corners and
// borders.
int AgenticTerminalView::columns(double width)
{
    const double cw = QFontMetricsF(regularFont()).horizontalAdvance(QLatin1Char('M'));
    return std::max(10, int(std::floor((width - 24) / cw)));
}

// One UTF-16 unit counts as one column. With 10 columns, spans of 6 and 8 characters come out as 6
// and 4, and later spans are dropped; zero or fewer columns give an empty list. Colour and weight
// are kept.
QList<TSpan> AgenticTerminalView::cutToColumns(const QList<TSpan>& spans, int columns)
{
    QList<TSpan> out;
    int left = columns;
    for (const TSpan& s : spans) {
        if (left <= 0)
            break;
        TSpan cut = s;
        if (cut.text.size() > left)
            cut.text = cut.text.left(left);
        left -= int(cut.text.size());
        out << cut;
    }
    return out;
}

namespace {
// Two glyphs of the agents' output that common monospaced faces lack: drawn as shapes in the cell.
constexpr char16_t recordGlyph = 0x23FA; // ⏺
constexpr char16_t hookGlyph = 0x23BF; // ⎿

// Any glyph but the record sign is drawn as the hook: down from the cell's top to just below its
// middle, then to the right edge. Sizes are fractions of the cell, so the shapes scale with the
// font. Saving and restoring matters, since drawAt() sets its pen once and goes on drawing text
// with it.
void drawShapeGlyph(QPainter& painter, char16_t glyph, const QRectF& cell, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (glyph == recordGlyph) {
        const double d = cell.width() * 0.62;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(cell.center().x(), cell.center().y() + cell.height() * 0.05), d / 2, d / 2);
    } else {
        QPen pen(color, std::max(1.0, cell.width() * 0.11));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const double x = cell.left() + cell.width() * 0.35;
        const double y = cell.center().y() + cell.height() * 0.1;
        painter.drawPolyline(QPolygonF({ QPointF(x, cell.top()), QPointF(x, y), QPointF(cell.right(), y) }));
    }
    painter.restore();
}

// Text whose box's bottom edge lies at y (top-left origin), one cell per character.
void drawAt(QPainter& painter, double x, double bottom, const QString& text, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    if (!text.contains(QChar(recordGlyph)) && !text.contains(QChar(hookGlyph))) {
        painter.drawText(QPointF(x, bottom - metrics.descent()), text);
        return;
    }
    const double cw = QFontMetricsF(regularFont()).horizontalAdvance(QLatin1Char('M'));
    qsizetype from = 0;
    // Runs one step past the end so that the text after the last shape is drawn too. For two
    // spaces, a hook, two spaces and a word, i = 2 draws cells 0 and 1 as text and the hook in
    // cell 2; the last step draws everything from cell 3.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool shape = i < text.size() && (text[i] == QChar(recordGlyph) || text[i] == QChar(hookGlyph));
        if (i < text.size() && !shape)
            continue;
        if (i > from)
            painter.drawText(QPointF(x + cw * double(from), bottom - metrics.descent()), text.mid(from, i - from));
        if (shape)
            drawShapeGlyph(painter, text[i].unicode(),
                QRectF(x + cw * double(i), bottom - metrics.height(), cw, metrics.height()), color);
        from = i + 1;
    }
}

// The next span's x comes from the character count, not from measured text, which keeps spans on
// the same grid as rules and box borders.
void drawSpans(QPainter& painter, double x, double bottom, const QList<TSpan>& spans, int columns, double cw)
{
    for (const TSpan& s : AgenticTerminalView::cutToColumns(spans, columns)) {
        drawAt(painter, x, bottom, s.text, s.bold ? boldFont() : regularFont(), s.color);
        x += cw * double(s.text.size());
    }
}

void drawLine(QPainter& painter, const TLine& l, double x, double bottom, int c, double cw)
{
    switch (l.kind) {
    case TLine::Kind::text:
        drawSpans(painter, x, bottom, l.spans, c, cw);
        break;
    case TLine::Kind::rule:
        drawAt(painter, x, bottom, QString(c, QChar(0x2500)), regularFont(), l.color);
        break;
    case TLine::Kind::boxEdge: {
        // The width includes both corners: 40 columns in a window of 30 give a = 30, that is 28
        // dashes between two corners, so a narrow window shrinks the box instead of cutting off
        // its right side.
        const int a = std::min(l.width, c);
        const QString edge = (l.top ? QStringLiteral("╭") : QStringLiteral("╰"))
            + QString(std::max(a - 2, 0), QChar(0x2500)) + (l.top ? QStringLiteral("╮") : QStringLiteral("╯"));
        drawAt(painter, x, bottom, edge.left(c), regularFont(), l.color);
        break;
    }
    case TLine::Kind::boxRow: {
        const int a = std::min(l.width, c);
        drawAt(painter, x, bottom, QStringLiteral("│ "), regularFont(), l.color);
        // Four cells go to the two borders and the space beside each: a = 30 leaves 26 for the
        // text, and the right border lands in the last cell, index 29.
        drawSpans(painter, x + 2 * cw, bottom, l.spans, std::max(a - 4, 0), cw);
        drawAt(painter, x + cw * (a - 1), bottom, QStringLiteral("│"), regularFont(), l.color);
        break;
    }
    case TLine::Kind::blank:
        break;
    }
}
} // namespace

// Static and free of widget state, so a scene can paint a window into its own picture. Everything
// is laid out from a top-left origin at 0, 0; the caller's translation and scale decide where it
// lands.
void AgenticTerminalView::paint(QPainter& painter, const QSizeF& size, const QString& title, const QString& status,
    bool active, const QList<TLine>& lines)
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath outline = KitPaint::rounded(QRectF(0, 0, w, h), 11);
    // The bars and the background are plain rectangles; this clip is what rounds them at the
    // corners.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgbF(0.118f, 0.118f, 0.118f));
    // Title bar and its hairline.
    const float bar = active ? 0.2f : 0.16f;
    painter.fillRect(QRectF(0, 0, w, 30), QColor::fromRgbF(bar, bar, bar));
    painter.fillRect(QRectF(0, 30, w, 1), QColor(0, 0, 0, 153));
    const float titleInk = active ? 0.82f : 0.5f;
    KitPaint::paintWindowButtons(painter, QRectF(0, 0, w, 30), 12, QColor::fromRgbF(titleInk, titleInk, titleInk));
    painter.setFont(KitPaint::systemFont(13, QFont::DemiBold));
    painter.setPen(QColor::fromRgbF(titleInk, titleInk, titleInk));
    painter.drawText(QRectF(0, 0, w, 30), Qt::AlignCenter, title);

    const double cw = QFontMetricsF(regularFont()).horizontalAdvance(QLatin1Char('M'));
    const int c = columns(w);
    // tmux's status bar.
    painter.fillRect(QRectF(0, h - 19, w, 19), QColor::fromRgbF(0, 0.62f, 0.24f));
    drawAt(painter, 6, h - 2, status, regularFont(), Qt::black);
    // A constant text, not the system's time. Its measured width places it 6 units from the right
    // edge, as the status is from the left.
    const QString clock = QStringLiteral("\"mbp\" 09:41 15-Sep-26");
    drawAt(
        painter, w - 6 - QFontMetricsF(regularFont()).horizontalAdvance(clock), h - 2, clock, regularFont(), Qt::black);
    // The last rows that fit, from the top.
    const int r = rows(h);
    // Scrolls like a terminal: 20 lines in 15 rows start at index 5, while a shorter list starts
    // at 0 and leaves the space below it empty.
    const qsizetype first = std::max<qsizetype>(0, lines.size() - r);
    for (qsizetype i = first; i < lines.size(); ++i)
        drawLine(painter, lines[i], 12, 30 + 5 + 17.0 * double(i - first + 1), c, cw);
    // The border is stroked last, over the bars, without the clip. Its half-unit inset keeps the
    // one-unit line just inside the window's edge.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, int(0.14 * 255)), 1));
    painter.drawPath(KitPaint::rounded(QRectF(0.5, 0.5, w - 1, h - 1), 11));
    painter.restore();
}

void AgenticTerminalView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size(), m_title, m_status, m_active, m_lines);
}
