/*
 * Measures the agent card and places its texts, buttons, icons and hit areas. fittingSize() adds
 * up the height the content needs, and layout() walks down the same blocks inside the view it is
 * given: header, second title, command, body, buttons, reply, hint. Both take line counts and
 * shortened texts from the same helpers, so a gap or height changed in one must be changed in the
 * other. Positions are worked out with y growing upwards and pass through CardPlacement::toView()
 * to become view coordinates. Nothing is kept between calls; the result follows from the input,
 * the view size and the fonts.
 */
#include "agent/hud/AgentHUDCardLayout.h"

#include "agent/bridge/AgentMessageShaping.h"
#include "uikit/DisplayFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
using Input = AgentHUDCardLayout::Input;

// Rounded up, so a box of this width is not a fraction of a pixel too narrow for its text.
double oneLineWidth(const QString& text, const QFont& font)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

bool monospacedBody(const AgentHUDRender& render)
{
    return render.summaryCard && render.commandTool.has_value();
}

// The measuring width of texts (fitting step 3).
double measuringWidth(const Input& input)
{
    if (!input.render.summaryCard)
        return 268;
    // The summary card's width less 16 on each side: a cap of 400 gives 368, no cap gives 480 - 32
    // = 448.
    return input.widthCap > 0 ? AgentHUDCardLayout::summaryWidth(input.widthCap) - 32 : 448;
}

QString cardText(const Input& input)
{
    // The longer text replaces the body only while expandedCompact() holds; fittingSize() and
    // layout() both read it here, so they measure the same text.
    if (AgentHUDCardLayout::expandedCompact(input) && input.render.expandedBody)
        return *input.render.expandedBody;
    return input.render.body;
}

double replyTextWidth(bool typed, const Input& input)
{
    const double rowWidth = input.render.summaryCard ? AgentHUDCardLayout::summaryWidth(input.widthCap) - 12 : 288;
    // The row loses 10 on each side, and an untyped reply 21 more on each side, because the text
    // is centred and the copy icon needs room on the right. On a 288 wide row that leaves 268
    // typed and 226 untyped.
    return std::max(rowWidth - 20 - (typed ? 0 : 42), 40.0);
}

QFont replyFont()
{
    return AgentHUDCardLayout::rowFont();
}
} // namespace

QFont AgentHUDCardLayout::font(double pixels, QFont::Weight weight, double kern, bool monospaced)
{
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    f.setPixelSize(int(std::lround(pixels)));
    f.setWeight(weight);
    // Spacing is set only when asked for, so a font without kern keeps the default spacing.
    if (kern != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return f;
}

QFont AgentHUDCardLayout::bodyFont(bool monospaced)
{
    return monospaced ? font(12, QFont::Normal, 0, true) : font(13, QFont::DemiBold, -0.26);
}

QFont AgentHUDCardLayout::compactFont()
{
    return font(13, QFont::DemiBold, -0.195);
}

QFont AgentHUDCardLayout::rowFont()
{
    return font(13, QFont::Medium, -0.1);
}

QFont AgentHUDCardLayout::wordmarkFont()
{
    QFont f = displayTitleFont(14);
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
    return f;
}

QFont AgentHUDCardLayout::hintFont()
{
    return font(11, QFont::Normal);
}

QFont AgentHUDCardLayout::commandFont()
{
    return font(11, QFont::DemiBold);
}

QFont AgentHUDCardLayout::title2Font()
{
    return font(13, QFont::DemiBold, -0.26);
}

// A cap of 0 or less means no cap. Caps below 480 are floored but never go under 300: 400.7 gives
// 400, 200 gives 300, 600 gives 480.
double AgentHUDCardLayout::summaryWidth(double widthCap)
{
    if (widthCap > 0 && widthCap < 480)
        return std::floor(std::max(widthCap, 300.0));
    return 480;
}

bool AgentHUDCardLayout::titleOverflows(const QString& text, bool showsBars)
{
    // The working dots take 30 from the line. layOutCompactLine() uses the same two limits, so a
    // title counts as overflowing exactly when its box there is cut.
    return oneLineWidth(text, compactFont()) > (showsBars ? 238 : 268);
}

// A compact card grows only if it has more to show and its single line does not fit; otherwise it
// keeps the fixed compact size even while expanded.
bool AgentHUDCardLayout::expandedCompact(const Input& input)
{
    const auto& r = input.render;
    return input.expanded && r.compact && r.expandedBody && !r.expandedBody->isEmpty()
        && titleOverflows(r.body, r.showsBars);
}

// Lets the text engine break the text at the given width and counts the lines. Words too long for
// a line are broken anywhere; empty text has 0 lines, other text at least 1.
int AgentHUDCardLayout::wrappedLines(const QString& text, const QFont& font, double width)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine(), because it decides where the
        // following line starts.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

double AgentHUDCardLayout::bodyLineHeight(const QString& text, bool monospaced)
{
    const double pitch = monospaced ? monoLineHeight : lineHeight;
    if (text.isEmpty())
        return pitch;
    // One unbounded line holds every face the text is drawn with: its height is the tallest of them.
    QTextLayout layout(text, bodyFont(monospaced));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // The usual pitch is the minimum; a taller fallback face, for emoji for instance, raises the
    // height of every line in the body.
    return std::max(pitch, std::ceil(line.ascent() + line.descent()));
}

int AgentHUDCardLayout::bodyLineCount(const QString& text, double width, bool monospaced)
{
    return wrappedLines(text, bodyFont(monospaced), width);
}

int AgentHUDCardLayout::hintLineCount(const QString& hint, const Input& input)
{
    const int lines = wrappedLines(hint, hintFont(), measuringWidth(input));
    // An empty hint still takes one line. Longer ones stop at 12 lines on a summary card and at 2
    // on others.
    return std::clamp(lines, 1, input.render.summaryCard ? 12 : 2);
}

int AgentHUDCardLayout::replyLineCount(const QString& text, bool typed, const Input& input)
{
    return wrappedLines(text, replyFont(), replyTextWidth(typed, input));
}

// Cuts the text to the longest start that fits three lines with an ellipsis, found by halving the
// range. For 100 characters it tries 50, then 75 if that fits or 25 if not.
QString AgentHUDCardLayout::truncateToLines(const QString& text, double width)
{
    const QFont f = bodyFont(false);
    if (wrappedLines(text, f, width) < 4)
        return text;
    // Trimming puts the ellipsis right behind the last word instead of after a blank.
    const auto candidate = [&text](qsizetype n) { return text.left(n).trimmed() + QStringLiteral("…"); };
    qsizetype low = 0; // always fits
    qsizetype high = text.size(); // never fits
    while (high - low > 1) {
        const qsizetype mid = (low + high) / 2;
        if (wrappedLines(candidate(mid), f, width) < 4)
            low = mid;
        else
            high = mid;
    }
    return candidate(low);
}

// Keeps a reply to about 20 lines by shortening its middle. layout() and fittingSize() both call
// this with the same input, so the row drawn has the height that was reserved.
QString AgentHUDCardLayout::shapedReplyText(const QString& text, bool typed, const Input& input)
{
    if (text.isEmpty())
        return text;
    const int lines = replyLineCount(text, typed, input);
    if (lines < 21)
        return text;
    // The first guess scales the length to 19 lines: 3000 characters on 60 lines give 950, so
    // clipMiddle() gets 950, 633 and 316. Line breaks fall unevenly, so each miss takes off
    // another tenth, 855 next. After 12 tries the last cut is used as it is.
    qsizetype length = text.size() * 19 / lines;
    QString cut = text;
    for (int attempt = 0; attempt < 12; ++attempt) {
        cut = AgentMessageShaping::clipMiddle(text, int(length), int(length * 2 / 3), int(length / 3));
        if (replyLineCount(cut, typed, input) < 21)
            break;
        length = length * 9 / 10;
    }
    return cut;
}

// Stacks the buttons downwards from top, 26 high with a gap of 1: with top at 100 the first spans
// 74 to 100 and the second 47 to 73. Centred buttons fit their title plus 20, at least minWidth
// and at most cw - 12; the others fill the width.
QList<QRectF> AgentHUDCardLayout::buttonRects(
    bool centred, double top, double cw, double minWidth, const QList<AgentHUDRender::Button>& buttons)
{
    // y grows upwards here, as in the card's own drawing space.
    QList<QRectF> rects;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const double bottom = top - 26 - 27 * double(i);
        if (centred) {
            const double width
                = std::min(std::max(oneLineWidth(buttons.at(i).title, rowFont()) + 20, minWidth), cw - 12);
            rects.append(QRectF((cw - width) / 2, bottom, width, 26));
        } else {
            rects.append(QRectF(6, bottom, cw - 12, 26));
        }
    }
    return rects;
}

QSizeF AgentHUDCardLayout::fittingSize(const Input& input)
{
    const auto& r = input.render;
    const double width = r.summaryCard ? summaryWidth(input.widthCap) : cardWidth;
    if (!r.isVisible)
        return { width, 0 };
    // Compact cards have one fixed size; layout() returns early under the same condition.
    if (r.compact && !expandedCompact(input))
        return { cardWidth, 68 };
    const bool mono = monospacedBody(r);
    const int lines = std::min(bodyLineCount(cardText(input), measuringWidth(input), mono), r.summaryCard ? 12 : 3);
    // The 40 is the top margin of 11, the header of 22 and the gap of 7 that layout() steps over;
    // the 12 added at the end is the bottom margin.
    double h = lines * bodyLineHeight(cardText(input), mono) + 40;
    if (r.title2)
        h += 19;
    if (r.summaryCard && r.commandTool)
        h += 18;
    const auto n = r.buttons.size();
    if (input.expanded) {
        // Rows of 26, gaps of 1 between them and 9 above: two buttons add 52 + 1 + 9 = 62. Only
        // expanded is asked here, not answersAlpha, so the height stays the same while the answers
        // fade.
        if (n > 0)
            h += 26 * double(n) + double(n - 1) + 9;
        if (r.hint)
            h += hintLineCount(*r.hint, input) * 14 + 7;
    }
    if (r.reply) {
        // Directly under buttons the reply keeps their gap of 1, otherwise it stands 9 below the
        // body.
        h += input.expanded && n > 0 ? 1 : 9;
        if (!r.reply->text.isEmpty()) {
            const QString shaped = shapedReplyText(r.reply->text, r.reply->typed, input);
            h += replyLineCount(shaped, r.reply->typed, input) * 17 + 9;
        }
    }
    return { width, std::ceil(h + 12) };
}

namespace {
// From the card's drawing space (y up, content shifted by dx) to view coordinates (y down), with the layout the
// boxes go into.
struct CardPlacement {
    double dx;
    double H;
    AgentHUDCardLayout::Layout& out;

    [[nodiscard]] QRectF toView(double x, double bottom, double w, double h) const
    {
        // Flipping the axis turns the lower edge into an upper one: with H at 100, a box of height
        // 22 whose bottom is 78 starts at y 0.
        return QRectF(x + dx, H - bottom - h, w, h);
    }
    void hit(const QString& id, const QRectF& rect) const { out.hitAreas.append({ id, rect }); }
};

// The compact card's one line, with the working dots after it.
void layOutCompactLine(const AgentHUDRender& r, const CardPlacement& at, double y)
{
    const QFont f = AgentHUDCardLayout::compactFont();
    const double hh = std::ceil(QFontMetricsF(f).height());
    const double width = std::min(oneLineWidth(r.body, f), r.showsBars ? 238.0 : 268.0);
    const double lineY = y - 6;
    // The line has a slot of 17; a taller or shorter font is centred on it, so the dots can use
    // the slot's middle, lineY - 8.5, whatever the font height.
    const QRectF box = at.toView(16, lineY - 17 + (17 - hh) / 2, width, hh);
    at.out.compactLine = AgentHUDCardLayout::TextBox { box, r.body, 1 };
    if (r.showsBars)
        at.out.dots = QPointF(box.right() + 7 + 2.5, at.H - (lineY - 8.5));
}

// The reply row from replyTop down, centred in the card's width; gives the bottom it leaves.
double layOutReply(const AgentHUDCardLayout::Input& input, const CardPlacement& at, double replyTop, double cw)
{
    const auto& reply = *input.render.reply;
    if (reply.text.isEmpty())
        return replyTop;
    const bool typed = reply.typed;
    const QString shaped = AgentHUDCardLayout::shapedReplyText(reply.text, typed, input);
    const int replyLines = AgentHUDCardLayout::replyLineCount(shaped, typed, input);
    const double rowHeight = replyLines * 17 + 9;
    const double rowWidth = input.render.summaryCard ? AgentHUDCardLayout::summaryWidth(input.widthCap) - 12 : 288;
    // The row width repeats the sum in replyTextWidth(); if the two differ, the text no longer has
    // its margins.
    const QRectF row = at.toView(cw / 2 - rowWidth / 2, replyTop - rowHeight, rowWidth, rowHeight);
    at.out.replyRow = row;
    const double rt = replyTextWidth(typed, input);
    const double textHeight = replyLines * 17;
    at.out.replyText = AgentHUDCardLayout::TextBox {
        QRectF(row.center().x() - rt / 2, row.center().y() - textHeight / 2, rt, textHeight), shaped, replyLines
    };
    if (!typed) {
        // On a one-line row of 26 the icon sits in the middle, (26 - 13) / 2 = 6.5. On taller rows
        // it stays beside the first line, while the whole row copies.
        at.out.copyIcon = QRectF(row.right() - 10 - 13, row.top() + 6.5, 13, 13);
        at.hit(QStringLiteral("reply.copy"), row);
    }
    return replyTop - rowHeight;
}
} // namespace

AgentHUDCardLayout::Layout AgentHUDCardLayout::layout(const Input& input, const QSizeF& viewSize)
{
    Layout out;
    const auto& r = input.render;
    if (!r.isVisible)
        return out;
    const double W = viewSize.width();
    const double H = viewSize.height();
    const bool notch = input.style == Style::notch;
    // A notch view can be wider than its content: layoutWidth then fixes the width the text wraps
    // at, and dx centres that column.
    const double cw = notch ? (input.layoutWidth > 0 && input.layoutWidth < W ? input.layoutWidth : W)
                            : (r.summaryCard ? summaryWidth(input.widthCap) : cardWidth);
    const double tw = cw - 32;
    // Outside the notch, spare height is split evenly: a view of 120 for a card of 100 moves
    // everything down by 10. A view that is too low gives a negative value, which the next line
    // treats as 0.
    const double e = notch ? 0 : (H - fittingSize(input).height()) / 2;
    const double top = H - 11 - std::max(e, 0.0);
    const double dx = (W - cw) / 2;
    out.contentDx = dx;
    const CardPlacement at { dx, H, out };
    const auto toView = [&at](double x, double bottom, double w, double h) { return at.toView(x, bottom, w, h); };
    const auto hit = [&at](const QString& id, const QRectF& rect) { at.hit(id, rect); };

    out.header = toView(16, top - 22, tw, 22);
    double y = top - 22;
    if (r.closeRing) {
        // toView() adds dx again, so in the notch W - dx lands on the view's right edge, not the
        // content's. The ring ends 16 inside that edge.
        const double right = notch ? W - dx : (r.summaryCard ? summaryWidth(input.widthCap) : cardWidth);
        out.ring = toView(right - 38, top - 22, 22, 22);
        hit(QStringLiteral("hud.close"), out.ring->adjusted(-3, -3, 3, 3));
    }
    if (r.compact && !expandedCompact(input)) {
        layOutCompactLine(r, at, y);
        return out;
    }
    y -= 7;
    double titleWidth = 0;
    if (r.title2) {
        y -= 17;
        out.title2 = TextBox { toView(16, y, tw, 17), *r.title2, 1 };
        y -= 2;
        titleWidth = oneLineWidth(*r.title2, title2Font());
    }
    QString text = cardText(input);
    // Summary cards keep their full text and are limited only by the line count below.
    if (!r.summaryCard)
        text = truncateToLines(text, tw);
    const bool mono = monospacedBody(r);
    out.monospacedBody = mono;
    if (r.summaryCard && r.commandTool) {
        out.command = TextBox { toView(16, y - 15, tw, 15), *r.commandTool, 1 };
        y -= 15 + 3;
    }
    const int lines = std::min(bodyLineCount(text, tw, mono), r.summaryCard ? 12 : 3);
    // The height comes from the uncut text, as in fittingSize(); otherwise a tall character lost
    // in the cut would make the body lower than the space reserved.
    const double bodyHeight = lines * bodyLineHeight(cardText(input), mono);
    out.body = TextBox { toView(16, y - bodyHeight, tw, bodyHeight), text, lines };
    double bottom = y - bodyHeight;

    const bool rowsLaid = input.expanded && !r.buttons.isEmpty();
    if (rowsLaid) {
        // Centred buttons are at least as wide as the second title or the body on one line, up to
        // the text width.
        const double minWidth = std::min(tw, std::max(titleWidth, oneLineWidth(text, bodyFont(false))));
        const auto rects = buttonRects(notch, bottom - 9, cw, minWidth, r.buttons);
        out.rowsCentred = notch;
        // Nearly transparent buttons keep their place, so what follows does not jump, but they get
        // no hit area and cannot be clicked.
        out.rowsShown = input.answersAlpha > 0.01;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF& rect = rects.at(i);
            out.rows.append(toView(rect.x(), rect.y(), rect.width(), rect.height()));
            if (out.rowsShown)
                hit(r.buttons.at(i).id, out.rows.last());
        }
        // With y upwards, y() is the lower edge of the last button, where the reply or hint goes
        // on.
        bottom = rects.last().y();
    }
    if (r.reply)
        bottom = layOutReply(input, at, rowsLaid ? bottom - 1 : bottom - 9, cw);
    if (input.expanded && input.answersAlpha > 0.01 && r.hint) {
        const int k = hintLineCount(*r.hint, input);
        // Placed last because bottom now lies under the reply, if there is one; each line takes 14
        // after a gap of 7, as fittingSize() counts it.
        out.hint = TextBox { toView(16, bottom - 7 - 14 * k, tw, 14 * k), *r.hint, k };
    }
    return out;
}
