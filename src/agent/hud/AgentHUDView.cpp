/*
 * Paints the agent card by hand with QPainter and turns mouse, wheel and selection input into
 * signals. setRender() brings the content; layoutInput() joins it with the values the other
 * setters store, and both measuring and painting start from that. No setter resizes the widget, so
 * its owner reads fittingSize() and applies a size itself. While some part moves, a ticker
 * repaints about 30 times a second, and the phases come from the clock m_t0 rather than from
 * counted frames. Choosing an answer only emits its id: nothing here acts on it.
 */
#include "agent/hud/AgentHUDView.h"

#include "core/Settings.h"
#include "overlay/AnimationCurves.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreens.h"
#include "platform/Log.h"
#include "uikit/PressCatcher.h"
#include "uikit/KitPaintedRows.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
using Layout = AgentHUDCardLayout;

// Multiplies the alpha the colour already has instead of replacing it, so a translucent ink keeps
// its proportion: 0.5 at a factor of 0.62 gives 0.31.
QColor withAlpha(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

// The lines of a text wrapped at the width (or one line).
void layOut(QTextLayout& textLayout, double width, bool wrap)
{
    QTextOption option;
    // This wrap mode still breaks inside a word wider than the line, so a long path cannot run out
    // of the box.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    textLayout.setTextOption(option);
    textLayout.beginLayout();
    // A line needs its width before the next one is created, because the width decides where the
    // next one starts. createLine() returns an invalid line once the text is used up.
    for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine())
        line.setLineWidth(width);
    textLayout.endLayout();
}

// The longest start of the text, cut at a word, that with "…" fits the lines.
QString fitToLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QString cut = text;
    // Each pass drops the last word, or one character when no space is left past the start, so the
    // loop ends even for one very long word. If nothing fits, the result is the "…" alone.
    while (!cut.isEmpty() && AgentHUDCardLayout::wrappedLines(cut + QStringLiteral("…"), font, width) > maxLines) {
        const auto space = cut.lastIndexOf(u' ');
        cut = space > 0 ? cut.left(space) : cut.left(cut.size() - 1);
        cut = cut.trimmed();
    }
    return cut + QStringLiteral("…");
}

// Words of a text drawn in another colour (a title's key word, the greeting's name).
struct Highlight {
    qsizetype start = 0;
    qsizetype length = 0;
    QColor colour;
};

// Wrapped text at a fixed line height, each line aligned in the box; what does not fit ends in "…".
// The shadow is a soft copy one point lower, so the text stays readable over a busy desktop. Highlighted
// words are drawn in their colour in the same pass, where the shaping put them, in either direction.
void drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
    Qt::Alignment alignment, double lineHeight, bool elide = false, bool shadow = true,
    std::optional<Highlight> highlight = std::nullopt)
{
    if (text.isEmpty())
        return;
    // Half a point of tolerance absorbs rounding in the box height: 33.8 at a line height of 17
    // gives 2 lines, where the bare quotient of 1.99 would give 1. A box lower than one line still
    // shows one.
    const int maxLines = std::max(1, int(std::floor((box.height() + 0.5) / lineHeight)));
    QString shown = text;
    if (elide)
        shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    else if (AgentHUDCardLayout::wrappedLines(text, font, box.width()) > maxLines)
        shown = fitToLines(text, font, box.width(), maxLines);
    // A highlight of 8 characters from position 10, in a text cut to 15 with its "…", keeps 15 - 1
    // - 10 = 4. One that starts beyond the cut ends at zero or less, and drawLines leaves it out.
    if (highlight && shown != text) // the words left before the "…"
        highlight->length = std::min(highlight->length, shown.size() - 1 - highlight->start);
    // Lays the text out again for each pass, since the highlight's colour is part of the layout's
    // formats. The shadow pass gives its shade for both inks, so the highlight casts no coloured
    // shadow.
    const auto drawLines = [&](const QPointF& origin, const QColor& ink, const QColor& highlightInk) {
        QTextLayout textLayout(shown, font);
        if (highlight && highlight->length > 0) {
            QTextLayout::FormatRange range;
            range.start = int(highlight->start);
            range.length = int(highlight->length);
            range.format.setForeground(highlightInk);
            textLayout.setFormats({ range });
        }
        layOut(textLayout, box.width(), !elide);
        painter.setPen(ink);
        for (int i = 0; i < textLayout.lineCount() && i < maxLines; ++i) {
            QTextLine line = textLayout.lineAt(i);
            double x = 0;
            // Only the horizontal flags are read. Qt::AlignVCenter from a caller changes nothing,
            // because the vertical place follows from the line's pitch.
            if (alignment & Qt::AlignHCenter)
                x = (box.width() - line.naturalTextWidth()) / 2;
            else if (alignment & Qt::AlignRight)
                x = box.width() - line.naturalTextWidth();
            // Centred in its pitch by its own height: a line in a taller script's face is taller than the font's.
            line.setPosition(QPointF(x, i * lineHeight + (lineHeight - line.ascent() - line.descent()) / 2));
            line.draw(&painter, origin);
        }
    };
    painter.save();
    // Two points of slack leave room for the lowered shadow and for glyph parts that reach past
    // the box.
    painter.setClipRect(box.adjusted(-2, -2, 2, 2));
    if (shadow) {
        // The shadow opposes the ink: dark behind light text, light behind dark text.
        const QColor shade = color.lightnessF() > 0.5 ? QColor(0, 0, 0, 60) : QColor(255, 255, 255, 90);
        drawLines(box.topLeft() + QPointF(0, 1), shade, shade);
    }
    drawLines(box.topLeft(), color, highlight ? highlight->colour : color);
    painter.restore();
}

// The logo's silhouette in one colour. The artwork is a black shape: drawn as it is it would vanish on
// the black notch card.
QImage silhouette(const QImage& logo, const QSizeF& size, const QColor& colour, qreal ratio)
{
    return OverlayHelpers::tintedLogo(logo, size, colour, ratio);
}

QPainterPath cardShape(const QRectF& bounds, double radius)
{
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

// The width of the notch of the notched screen; 0 without one.
double notchedScreenNotchWidth()
{
    const std::vector<NotchScreen> screens = NotchScreens::current();
    const std::optional<int> notched = NotchGeometry::notchedScreen(screens, 0);
    if (!notched)
        return 0;
    const NotchScreen& screen = screens[size_t(*notched)];
    const auto rects = NotchGeometry::notchGeometry(screen, &screen);
    return rects ? rects->notch.width() : 0;
}

} // namespace

// The notch style takes the look of the resting bar, the other styles the current glass. The
// ticker is only set up here, at 33 ms a frame; updateTicker() starts it once something moves.
AgentHUDView::AgentHUDView(const UserDefaults& defaults, Style style, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_style(style)
    , m_glass(style == Style::notch ? AgentHUDGlass::restingBar(defaults) : AgentHUDGlass::current(defaults))
{
    // A floating card: the keyboard stays in the user's application, and the card's answers have keys of their own.
    setFocusPolicy(Qt::NoFocus);
    PressCatcher::mark(this);
    // Without tracking, Qt reports moves only while a button is held, and updateHover() would miss
    // a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground, style != Style::offscreen);
    m_t0.start();
    m_ticker.setInterval(1000 / 30);
    connect(&m_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    resize(300, 90);
    // A screen reader reads the card's answers, and hears the one the arrows reach.
    KitPaintedRows::describe(this, QAccessible::Dialog, QAccessible::Button, *this);
}

int AgentHUDView::paintedRowCount() const
{
    return int(m_render.buttons.size());
}

// QList::value() returns a default button for an index out of range, so a query for a row that has
// just gone does not read past the list.
QString AgentHUDView::paintedRowName(int index) const
{
    return m_render.buttons.value(index).title;
}

QRect AgentHUDView::paintedRowRect(int index) const
{
    // Matched by id, not by index, because the hit areas also hold targets that are not answers,
    // such as hud.close. toAlignedRect() rounds outwards, so the whole area is covered. An answer
    // without an area gives an empty rectangle.
    const QString id = m_render.buttons.value(index).id;
    for (const auto& area : hitAreas())
        if (area.id == id)
            return area.rect.toAlignedRect();
    return QRect();
}

// -1 means that no answer is selected.
int AgentHUDView::highlightedPaintedRow() const
{
    return m_selected.value_or(-1);
}

void AgentHUDView::setGlass(const AgentHUDGlass& glass)
{
    m_glass = glass;
    update();
}

// Tells an update of the card on show from a new card. A summary card may change its text and
// still count as the same if its event key is present and equal. Its buttons must be equal too,
// which keeps the selected index pointing at the same answer.
bool AgentHUDView::sameCard(const AgentHUDRender& next) const
{
    if (next == m_render)
        return true;
    return next.summaryCard && m_render.summaryCard && next.eventKey && next.eventKey == m_render.eventKey
        && next.buttons == m_render.buttons;
}

void AgentHUDView::setRender(const AgentHUDRender& render)
{
    // The comparison needs the old render, so it comes before the assignment below. A new card
    // starts its animations from zero with nothing selected; an update keeps both.
    if (!sameCard(render)) {
        m_t0.restart();
        m_selected.reset();
    }
    m_render = render;
    // Cleared even for the same card, since the areas may have moved under the pointer. The next
    // mouse move finds the hover again.
    m_hovered.reset();
    setAccessibleName(render.title);
    setAccessibleDescription(render.body);
    updateTicker();
    update();
}

void AgentHUDView::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
}

void AgentHUDView::setAnswersAlpha(double alpha)
{
    m_answersAlpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

void AgentHUDView::setWidthCap(double cap)
{
    if (m_widthCap == cap)
        return;
    m_widthCap = cap;
    update();
}

// The width the content is laid out for, separate from the widget's own width. While a close morph
// is set, layoutInput() uses the morph's frozen width instead.
void AgentHUDView::setLayoutWidth(double width)
{
    m_layoutWidth = width;
    update();
}

void AgentHUDView::setContentAlpha(double alpha)
{
    m_contentAlpha = alpha;
    update();
}

AgentHUDView::CloseMorph AgentHUDView::CloseMorph::at(double t, const CloseMorph& from)
{
    // The copy carries over the fixed data of the flight, such as brandTo, toHeight and
    // frozenWidth; only p and fade depend on t.
    CloseMorph morph = from;
    // A quartic ease in and out, held at 0 before the start and at 1 after the end. t = 0.25 gives
    // 8 * 0.0039 = 0.03, t = 0.5 gives 0.5 and t = 0.75 gives 0.97, so most of the way is covered
    // around the middle.
    morph.p = t < 0 ? 0 : t >= 1 ? 1 : (t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(2 - 2 * t, 4) / 2);
    // The fade is linear and over at 35% of the time: t = 0.175 gives 0.5. The text is gone well
    // before the logo lands.
    morph.fade = std::clamp(1 - t / 0.35, 0.0, 1.0);
    return morph;
}

QRectF AgentHUDView::CloseMorph::logoRect(const QRectF& bounds, double top, double logoWidth) const
{
    // y-up arithmetic on a view of the bounds' height; turned y-down at the end.
    const double maxY = bounds.height();
    // With no logo in the bar to fly to, the logo keeps its place and size, and drawMorphHeader()
    // fades it out instead.
    if (!brandTo)
        return QRectF(bounds.left() + 16, maxY - (top - 1), logoWidth, 22);
    const QRectF& to = *brandTo;
    const double v = std::clamp(p, 0.0, 1.0);
    const double x = bounds.left() + 16 + v * (to.x() - 16);
    const double height = 22 + v * (to.height() - 22);
    const double width = logoWidth + v * (to.width() - logoWidth);
    // Both ends are taken as distances from the top edge, because the view and the target can
    // differ in height. The target's y counts up from the bottom of a space toHeight high, so its
    // top edge lies toHeight - (y + height) below the top. At v = 0 this gives the resting place,
    // at v = 1 the target.
    const double restDistance = maxY - top + 1;
    const double below = restDistance + v * (toHeight - (to.y() + to.height()) - restDistance);
    return QRectF(x, bounds.top() + below, width, height);
}

const QImage& AgentHUDView::headerLogo()
{
    // Loaded on first use and kept for the whole run. A failed load leaves a null image that is
    // not tried again, so callers test isNull() before they divide by its height.
    static const QImage logo = ResourceBundle::shared().onboardingImage(QStringLiteral("ear-logo")).value_or(QImage());
    return logo;
}

QPainterPath AgentHUDView::notchCardShape(const QRectF& bounds, double radius)
{
    const double w = bounds.width();
    const double h = bounds.height();
    // What the card has on each side of the notch. Without a notched screen the notch counts as 0
    // wide and this is half the card.
    const double side = (w - notchedScreenNotchWidth()) / 2;
    const double half = h / 2;
    // The size of the curves at the top corners. It shrinks so that they stay beside the notch and
    // within half the height: a card 212 wide at a notch of 200 has 6 on each side, so f is 6
    // instead of 10.
    double f = 10;
    if (side < 10)
        f = std::max(0.0, std::min(half, side));
    else if (half < 10)
        f = std::max(0.0, half);
    // The bottom corners are capped at 12 whatever radius is passed, and at half the shorter side
    // so that the two arcs cannot overlap in a small card.
    const double e = std::max(0.0, std::min({ radius, 12.0, std::min(w, h) / 2 }));
    const double x = bounds.left();
    const double y = bounds.top();
    QPainterPath path;
    // The outline runs up the left side, along the top and down the right. The body is inset by f
    // on both sides while the top edge spans the full width, so the corners curve outwards into
    // the screen's edge.
    path.moveTo(x + f, y + h - e);
    path.lineTo(x + f, y + f);
    path.quadTo(x + f, y, x, y);
    path.lineTo(x + w, y);
    path.quadTo(x + w - f, y, x + w - f, y + f);
    path.lineTo(x + w - f, y + h - e);
    // A negative sweep runs clockwise on screen: this arc goes from the right side to the bottom,
    // the next one from the bottom to the left side.
    path.arcTo(QRectF(x + w - f - 2 * e, y + h - 2 * e, 2 * e, 2 * e), 0, -90);
    path.lineTo(x + f + e, y + h);
    path.arcTo(QRectF(x + f, y + h - 2 * e, 2 * e, 2 * e), 270, -90);
    path.closeSubpath();
    return path;
}

std::optional<double> AgentHUDView::notchMaskBottom() const
{
    // The black shape is the whole card: its top edge is the view's.
    if (m_style != Style::notch)
        return std::nullopt;
    return double(height());
}

QString AgentHUDView::layerDiagnostics() const
{
    const auto box
        = [](const QRectF& r) { return QString::asprintf("%.2f,%.2f %.2fx%.2f", r.x(), r.y(), r.width(), r.height()); };
    const QRectF frame = geometry();
    const QRectF bounds = rect();
    const auto maskTop = notchMaskBottom();
    // One rectangle fills both halves of a pair, and the bounds serve the background, the mask and
    // the content alike. The last three fields stay blank. The three-argument arg() fills its
    // places in one go, so inserted text is not searched for markers.
    return QStringLiteral("vista.layer=[%1 pres %1] fondo=[%2 pres %2] maschera=[%2 pres %2 cimaPath=%3 scala=%4] "
                          "contenuto=[%2 alpha=%5] azioni= fondoAnim= mascheraAnim=")
        .arg(box(frame), box(bounds), maskTop ? QString::asprintf("%.2f", *maskTop) : QStringLiteral("-"))
        .arg(devicePixelRatioF())
        .arg(QString::asprintf("%.2f", m_contentAlpha * (m_closeMorph ? m_closeMorph->fade : 1.0)));
}

void AgentHUDView::drawBrandHeader(QPainter& painter, const QRectF& header, const std::optional<QRectF>& ring) const
{
    const QImage& logo = headerLogo();
    double x = header.left();
    if (!logo.isNull() && logo.height() > 0) {
        // The width follows from a fixed height of 22: artwork of 100 by 50 is drawn 44 wide.
        const double lw = double(logo.width()) * 22 / double(logo.height());
        const QRectF at(header.left(), header.top() - 1, lw, 22);
        painter.drawImage(at, silhouette(logo, at.size(), m_glass.brand, devicePixelRatioF()));
        x += lw + 5;
    }
    const QFont wordmark = Layout::wordmarkFont();
    drawText(painter, QRectF(x, header.top(), std::max(0.0, header.right() - x), header.height()),
        QStringLiteral("quenvale"), wordmark, m_glass.brand, Qt::AlignLeft | Qt::AlignVCenter, 22);
    // The session's label tells several agents apart: on the right of the band, cut in the middle when long.
    if (m_render.title.isEmpty())
        return;
    // Measured and rounded up, so that the label starts clear of the last letter of the wordmark.
    const double wordWidth = std::ceil(QFontMetricsF(wordmark).horizontalAdvance(QStringLiteral("quenvale")));
    const double left = x + wordWidth + 10;
    // The label ends 8 points before the close ring, but only if the ring reaches into this band;
    // a ring above or below it takes no room.
    double right = header.right();
    if (ring && ring->left() < right + 1 && ring->bottom() > header.top() && ring->top() < header.bottom())
        right = std::min(right, ring->left() - 8);
    // Under 24 points hardly more than the "…" would fit, so the label is left out.
    if (right - left < 24)
        return;
    const QFont labelFont = Layout::hintFont();
    const QString label = QFontMetricsF(labelFont).elidedText(m_render.title, Qt::ElideMiddle, right - left);
    QColor ink = m_glass.ink;
    ink.setAlphaF(ink.alphaF() * 0.62);
    drawText(painter, QRectF(left, header.top(), right - left, header.height()), label, labelFont, ink,
        Qt::AlignRight | Qt::AlignVCenter, 22);
}

void AgentHUDView::drawMorphHeader(QPainter& painter, const CloseMorph& morph, double top) const
{
    const QImage& logo = headerLogo();
    const QRectF bounds = rect();
    const QFont wordmark = Layout::wordmarkFont();
    const double wordmarkHeight = 22;
    double wordX = bounds.left() + 16;
    // Here top counts up from the bottom edge. In a view 90 high with the header 10 from the top
    // it is 80, and the middle is 90 - 69 = 21, half way down a band of 22.
    double wordMiddle = bounds.height() - (top - 11); // y-down
    if (!logo.isNull() && logo.height() > 0) {
        const double lw = double(logo.width()) * 22 / double(logo.height());
        const QRectF at = morph.logoRect(bounds, top, lw);
        const qreal ratio = devicePixelRatioF();
        const QImage inCard = silhouette(logo, at.size(), m_glass.brand, ratio);
        // Without a target the logo fades with the text. With one it stays visible for the whole
        // flight, as two copies cross over: the card's colour at 1 - p and the bar's ink at p.
        if (!morph.brandTo) {
            painter.setOpacity(m_contentAlpha * morph.fade);
            painter.drawImage(at, inCard);
        } else {
            painter.setOpacity((1 - morph.p) * m_contentAlpha);
            painter.drawImage(at, inCard);
            // In the bar's ink, growing in as it lands.
            painter.setOpacity(morph.p * m_contentAlpha);
            painter.drawImage(QRectF(at.topLeft(), at.size().expandedTo(QSizeF(1, 1))),
                silhouette(logo, at.size(), OverlayHelpers::contrastInkColor(restingBarColor(m_defaults)), ratio));
        }
        // The wordmark hangs on the logo, so it moves along with it for as long as it can be seen.
        wordX = at.right() + 5;
        wordMiddle = at.center().y() - 1;
    }
    // The logo flies on after the word has faded, hence the test comes after the logo is drawn.
    if (morph.fade <= 0.01)
        return;
    painter.setOpacity(morph.fade * m_contentAlpha);
    drawText(painter,
        QRectF(wordX, wordMiddle - wordmarkHeight / 2, std::max(0.0, bounds.right() - wordX), wordmarkHeight),
        QStringLiteral("quenvale"), wordmark, m_glass.brand, Qt::AlignLeft | Qt::AlignVCenter, wordmarkHeight);
}

void AgentHUDView::setCloseMorph(std::optional<CloseMorph> morph)
{
    m_closeMorph = std::move(morph);
    update();
}

void AgentHUDView::setRingProgress(double progress)
{
    // Skips repaints for steps too small to see. Slow progress is not lost, because the stored
    // value stays put until the gap exceeds 0.001: from 0.5, a call with 0.4995 is ignored and one
    // with 0.4985 is taken.
    if (std::abs(m_render.ringProgress - progress) <= 0.001)
        return;
    // Written straight into the render: going through setRender() would clear the hover on every
    // step.
    m_render.ringProgress = progress;
    update();
}

AgentHUDCardLayout::Input AgentHUDView::layoutInput() const
{
    // During a close the view's width changes, and a layout that followed it would wrap the text
    // anew in each frame.
    const double width = m_closeMorph ? m_closeMorph->frozenWidth : m_layoutWidth;
    return { m_render, m_style, m_expanded, m_answersAlpha, m_widthCap, width };
}

QSizeF AgentHUDView::fittingSize() const
{
    // Measures from the input alone, while currentLayout() lays the same input out in the size the
    // widget really has. The two can differ in the middle of an animation.
    return Layout::fittingSize(layoutInput());
}

bool AgentHUDView::titleOverflows(const QString& text) const
{
    // The answer depends on showsBars of the current render, so it holds for the card set last.
    return Layout::titleOverflows(text, m_render.showsBars);
}

AgentHUDCardLayout::Layout AgentHUDView::currentLayout() const
{
    return Layout::layout(layoutInput(), QSizeF(size()));
}

double AgentHUDView::secondsSinceStart() const
{
    return double(m_t0.elapsed()) / 1000.0;
}

// Whatever changes one of these three conditions has to call this afterwards, or a moving part
// stands still or the timer runs on for nothing.
void AgentHUDView::updateTicker()
{
    // Only the moving parts need frames: the activity dots, the countdown ring and the listening wave.
    if (m_render.showsBars || m_render.closeRing || m_notchListening)
        m_ticker.start();
    else
        m_ticker.stop();
}

void AgentHUDView::moveSelection(int step)
{
    const auto n = int(m_render.buttons.size());
    if (n == 0)
        return;
    // With nothing selected, a step down starts before the first answer and a step up after the
    // last. With 3 answers, +1 gives -1 + 1 = 0 and -1 gives 3 - 1 = 2. The clamp stops at the
    // ends without wrapping round.
    const int current = m_selected.value_or(step < 1 ? n : -1);
    const std::optional<int> before = m_selected;
    m_selected = std::clamp(current + step, 0, n - 1);
    update();
    // A step against either end changes nothing, and a screen reader should not hear the same
    // answer again.
    if (m_selected != before)
        KitPaintedRows::announceHighlight(this);
}

// Returns false when there is nothing to activate, so the caller can tell whether the key was
// used. The range test covers an index the current buttons no longer have.
bool AgentHUDView::activateSelection()
{
    if (!m_selected || *m_selected < 0 || *m_selected >= m_render.buttons.size())
        return false;
    Q_EMIT actionChosen(m_render.buttons.at(*m_selected).id);
    return true;
}

void AgentHUDView::handleMouseDown(const QPointF& point)
{
    const auto areas = hitAreas();
    for (int i = 0; i < areas.size(); ++i) {
        const auto& area = areas.at(i);
        if (!area.rect.contains(point))
            continue;
        // Close, copy and the answers of a card with a close ring act on the first press.
        // Elsewhere the first press selects an answer and a second press on it chooses it. The
        // area's index is compared with the selected button's, so the answers must lead the hit
        // areas in button order.
        const bool immediate = area.id == QLatin1String("hud.close") || area.id == QLatin1String("reply.copy")
            || m_render.closeRing || m_selected == i;
        if (immediate) {
            Q_EMIT actionChosen(area.id);
        } else {
            m_selected = i;
            update();
        }
        return;
    }
    // Reached only when the press hit no area, so one press never both picks an answer and counts
    // as a click on the card.
    Q_EMIT cardClicked();
}

void AgentHUDView::handleScroll(ScrollPhase phase, double deltaX)
{
    // The end of a gesture only clears the state; a delta that comes with it is not added.
    if (phase == ScrollPhase::ended || phase == ScrollPhase::cancelled) {
        m_swipeX = 0;
        m_swipeFired = false;
        return;
    }
    if (phase == ScrollPhase::began) {
        m_swipeX = 0;
        m_swipeFired = false;
    }
    // A gesture fires once at most: after that its remaining deltas are ignored until a new one
    // begins or this one ends.
    if (m_swipeFired)
        return;
    // Signed sum, so moving back takes distance away. Deltas of 20, 20 and 10 reach 50 and fire on
    // the third; 40 followed by -10 leaves 30.
    m_swipeX += deltaX;
    if (m_swipeX > 48) {
        m_swipeFired = true;
        Q_EMIT swipedAway();
    }
}

void AgentHUDView::shake()
{
    qv::log(QStringLiteral("AGENT card: segno d'errore non disegnato (nessuna tacca su questo schermo)"));
}

void AgentHUDView::updateHover(const QPointF& point)
{
    std::optional<QString> id;
    for (const auto& area : hitAreas()) {
        if (area.rect.contains(point)) {
            id = area.id;
            break;
        }
    }
    // Moves arrive for every pixel, so a repaint is asked for only when the pointer enters another
    // area or leaves one.
    if (id != m_hovered) {
        m_hovered = id;
        update();
    }
}

void AgentHUDView::mousePressEvent(QMouseEvent* event)
{
    handleMouseDown(event->position());
}

void AgentHUDView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
}

void AgentHUDView::enterEvent(QEnterEvent*)
{
    Q_EMIT hoverChanged(true);
}

void AgentHUDView::leaveEvent(QEvent*)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
}

void AgentHUDView::wheelEvent(QWheelEvent* event)
{
    // Touchpads report pixels; a plain wheel reports eighths of a degree, so a notch of 120 counts
    // as 15.
    const double dx = event->pixelDelta().isNull() ? event->angleDelta().x() / 8.0 : event->pixelDelta().x();
    // Every Qt phase other than begin and end, momentum included, counts as a change.
    ScrollPhase phase = ScrollPhase::changed;
    if (event->phase() == Qt::ScrollBegin)
        phase = ScrollPhase::began;
    else if (event->phase() == Qt::ScrollEnd)
        phase = ScrollPhase::ended;
    handleScroll(phase, dx);
}

void AgentHUDView::paintEvent(QPaintEvent*)
{
    if (!m_render.isVisible)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintCard(painter);
    // The wave comes after the card and outside its clip and saved state, so it sets its own
    // opacity, pen and brush.
    const QList<QRectF> wave = listeningWaveBars();
    if (wave.isEmpty())
        return;
    painter.setOpacity(m_contentAlpha * (m_closeMorph ? m_closeMorph->fade : 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OverlayHelpers::contrastInkColor(restingBarColor(m_defaults)));
    for (const QRectF& bar : wave)
        painter.drawRoundedRect(bar, 1, 1);
}

// The fallback repeats the hex value in decimal, so a failed parse gives the same colour. Tints
// other than rosa share one colour on both glasses; paintCard() filters out nessuna before it
// asks.
QColor AgentHUDView::highlightColour(QVHintTinta tinta, bool darkGlass)
{
    if (tinta == QVHintTinta::rosa)
        // The brand's lilac reads on a dark card only: a light card takes the lilac's deep shade.
        return darkGlass ? colorFromHex(QStringLiteral("#F1DBFC")).value_or(QColor(241, 219, 252))
                         : QColor(0x7B, 0x3F, 0xA6);
    return QColor::fromRgbF(0.16f, 0.72f, 0.35f);
}

QList<QRectF> AgentHUDView::listeningWaveBars() const
{
    if (m_style != Style::notch || !m_notchListening
        || m_contentAlpha * (m_closeMorph ? m_closeMorph->fade : 1.0) <= 0.01)
        return {};
    // Half way up towards a louder voice, a tenth of the way down towards a quieter one.
    const double level = m_waveLevel ? double(m_waveLevel()) : 0.0;
    // Each call moves the stored level on, although the method is const, so it should run once per
    // frame: a second call would speed up the smoothing. From 0 towards 1 it goes 0.5, 0.75; from
    // 1 towards 0 it goes 0.9, 0.81. Without a level source it sinks towards 0.
    m_notchLevel += (level - m_notchLevel) * (level > m_notchLevel ? 0.5 : 0.1);
    const auto heights = waveBarHeights(m_notchLevel, secondsSinceStart(), 22);
    QList<QRectF> bars;
    // Bars 2 wide at a pitch of 4, counted from the right edge and centred on y = 22: a height of
    // 10 spans 17 to 27.
    for (size_t i = 0; i < heights.size(); ++i)
        bars << QRectF(width() - 44 + 4.0 * double(i) - 1, 22 - heights[i] / 2, 2, heights[i]);
    return bars;
}

// The card's material where it does not hang from the notch: an opaque stand-in for the glass, its tint and
// its lines.
void AgentHUDView::paintGlass(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, double radius) const
{
    const AgentHUDGlass& g = m_glass;
    // The material under the glass follows the glass's own dark flag, never the system scheme:
    // the automatic look over a white bar is a light card in both schemes. This desktop has no
    // blurred system material, so it is an opaque stand-in.
    painter.fillPath(shape, g.dark ? QColor(38, 39, 43) : QColor(238, 235, 229));
    painter.save();
    painter.setClipPath(shape);
    // The tint lies over the opaque base, so a translucent fill mixes with that base and not with
    // the desktop.
    if (g.fill.alphaF() > 0)
        painter.fillPath(shape, g.fill);
    if (g.topLineWidth > 0) {
        // The lines stop short of the rounded corners: at a radius of 20 the inset is 7, leaving
        // 286 of a width of 300. Both depend on topLineWidth, so a glass without a top line has no
        // bottom line either.
        const double inset = 0.35 * radius;
        painter.fillRect(QRectF(inset, 0, bounds.width() - 2 * inset, g.topLineWidth), g.topLine);
        painter.fillRect(QRectF(inset, bounds.height() - 1, bounds.width() - 2 * inset, 1), g.bottomLine);
    }
    painter.restore();
}

// The close ring: the time left as an arc, and the cross.
void AgentHUDView::paintCloseRing(QPainter& painter, const QRectF& area) const
{
    const AgentHUDGlass& g = m_glass;
    const bool hot = m_hovered == QLatin1String("hud.close");
    // Half the pen's width of 1.5, so the whole stroke stays inside the area.
    const QRectF ring = area.adjusted(0.75, 0.75, -0.75, -0.75);
    QPen pen(withAlpha(g.ink, 0.16), 1.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    const double p = m_render.ringProgress;
    // The value is limited to a full turn, and a remainder of 0.001 or less draws no arc, where
    // the round cap would leave a dot. A progress of 0.25 sweeps 0.25 * 360 * 16 = 1440 units, a
    // quarter turn.
    const double fraction = p >= 1 ? 1 : (p > 0.001 ? p : 0);
    if (fraction > 0) {
        pen.setColor(withAlpha(g.ink, hot ? 0.85 : 0.55));
        painter.setPen(pen);
        // Qt angles: 1/16 degree, counter-clockwise positive; clockwise from the top.
        painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    const QPointF c = ring.center();
    painter.setPen(QPen(withAlpha(g.ink, hot ? 0.95 : 0.62), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
    painter.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
}

// The one line of the compact card, with its waiting dots.
void AgentHUDView::paintCompactLine(QPainter& painter, const AgentHUDCardLayout::Layout& layout) const
{
    const AgentHUDGlass& g = m_glass;
    // Needs a layout with a compact line; paintCard() tests for it first.
    drawText(painter, layout.compactLine->rect.adjusted(0, 0, 1, 0), layout.compactLine->text, Layout::compactFont(),
        g.ink, Qt::AlignLeft, layout.compactLine->rect.height(), true);
    if (layout.dots) {
        const double s = secondsSinceStart();
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // Each dot runs 0.16 s behind the one before, in a cycle of 1.25 s. The cosine takes u
            // from 0 to 1 and back: the first dot peaks at 0.625 s with a diameter of 5 and full
            // alpha, and rests at 3.9 and 0.28. A negative phase holds a dot at rest until its
            // turn.
            const double phase = (s - 0.16 * i) / 1.25;
            const double u = phase < 0 ? 0 : 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (phase - std::floor(phase)));
            const double d = (0.78 + 0.22 * u) * 5;
            painter.setBrush(withAlpha(g.dot, 0.28 + 0.72 * u));
            painter.drawEllipse(QPointF(layout.dots->x() + 9 * i, layout.dots->y()), d / 2, d / 2);
        }
    }
}

// The answers, the selected one filled and the hovered one shaded.
void AgentHUDView::paintRows(QPainter& painter, const AgentHUDCardLayout::Layout& layout, double contentAlpha) const
{
    const AgentHUDGlass& g = m_glass;
    painter.save();
    // setOpacity() replaces the painter's value and does not multiply it, so the content's alpha
    // has to be part of the product here.
    painter.setOpacity(contentAlpha * m_answersAlpha);
    for (int i = 0; i < layout.rows.size(); ++i) {
        const QRectF& row = layout.rows.at(i);
        // Row i belongs to button i, so the layout must not have more rows than the render has
        // buttons.
        const auto& button = m_render.buttons.at(i);
        const bool isSelected = m_selected == i;
        QColor label = g.ink;
        // Selection wins over hover: an answer that is both gets the filled look only.
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(g.primaryBg);
            painter.drawRoundedRect(row, 8, 8);
            label = g.primaryFg;
        } else if (m_hovered == button.id) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(g.ink, 0.07));
            painter.drawRoundedRect(row, 8, 8);
        }
        // Centred answers use the full row; the others keep 10 points free at each side of the
        // text.
        const QRectF textBox = layout.rowsCentred ? row : row.adjusted(10, 0, -10, 0);
        drawText(painter, textBox, button.title, Layout::rowFont(), label,
            (layout.rowsCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, row.height(), true,
            !isSelected);
    }
    painter.restore();
}

// The reply to send, dimmed until it is typed, with its copy symbol.
void AgentHUDView::paintReply(QPainter& painter, const AgentHUDCardLayout::Layout& layout, double contentAlpha) const
{
    const AgentHUDGlass& g = m_glass;
    // Needs a reply in the render and a reply row and text in the layout; paintCard() tests only
    // the layout's two.
    const bool typed = m_render.reply->typed;
    painter.save();
    if (!typed && m_hovered == QLatin1String("reply.copy")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(g.ink, contentAlpha * 0.07));
        painter.drawRoundedRect(*layout.replyRow, 8, 8);
    }
    // The dimming goes through the opacity, so the text, its shadow and the copy symbol fade
    // together.
    painter.setOpacity(typed ? contentAlpha : 0.45 * contentAlpha);
    drawText(painter, layout.replyText->rect, layout.replyText->text, Layout::rowFont(), g.ink, Qt::AlignHCenter, 17);
    if (layout.copyIcon) {
        // Two overlapping sheets: the copy symbol.
        const QRectF icon = layout.copyIcon->adjusted(1, 1, -1, -1);
        painter.setPen(QPen(g.ink, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(icon.adjusted(3, 0, 0, -3), 1.5, 1.5);
        painter.drawRoundedRect(icon.adjusted(0, 3, -3, 0), 1.5, 1.5);
    }
    painter.restore();
}

void AgentHUDView::paintCard(QPainter& painter)
{
    const QRectF bounds = rect();
    // Never more than half a side, so a card shrinking to 300 by 24 gets a radius of 12 instead of
    // 20.
    const double radius = std::min({ 20.0, bounds.width() / 2, bounds.height() / 2 });
    const QPainterPath shape = m_style == Style::notch ? notchCardShape(bounds, radius) : cardShape(bounds, radius);
    const AgentHUDGlass& g = m_glass;

    if (m_style == Style::notch) {
        painter.fillPath(shape, Qt::black);
    } else {
        paintGlass(painter, shape, bounds, radius);
    }
    // Folding into the bar, the content fades with the morph while the logo flies to the bar's.
    if (m_contentAlpha <= 0.01)
        return;
    const double contentAlpha = m_contentAlpha * (m_closeMorph ? m_closeMorph->fade : 1.0);

    const auto layout = currentLayout();
    // Every return below has to restore first, or the clip and the opacity would carry over to the
    // wave that paintEvent() draws next.
    painter.save();
    painter.setClipPath(shape);
    if (m_closeMorph) {
        // In the view's own coordinates: the header's y-up top line is the view's height less its top.
        drawMorphHeader(painter, *m_closeMorph, bounds.height() - layout.header.top());
        // With the text faded out, only the logo is still to be seen, and it has just been drawn.
        if (m_closeMorph->fade <= 0.01) {
            painter.restore();
            return;
        }
    } else {
        painter.setOpacity(contentAlpha);
        drawBrandHeader(painter, layout.header, layout.ring);
    }
    // Needed after the morph header, which leaves the painter at an opacity of its own.
    painter.setOpacity(contentAlpha);

    if (layout.ring)
        paintCloseRing(painter, *layout.ring);

    // The compact card ends here: title, body, answers and hint belong to the open card.
    if (layout.compactLine) {
        paintCompactLine(painter, layout);
        painter.restore();
        return;
    }

    if (layout.title2) {
        const auto& box = *layout.title2;
        const auto& r = m_render;
        std::optional<Highlight> highlight;
        // The key word is looked for in the text of the laid-out box, ignoring case, and only its
        // first occurrence is coloured. If it is not there, the title is drawn in plain ink.
        if (r.tinta != QVHintTinta::nessuna && r.evidenzia) {
            if (const auto at = box.text.indexOf(*r.evidenzia, 0, Qt::CaseInsensitive); at >= 0)
                highlight = Highlight { at, r.evidenzia->size(), highlightColour(r.tinta, g.dark) };
        }
        drawText(painter, box.rect, box.text, Layout::title2Font(), g.ink, Qt::AlignHCenter, 17, true, true, highlight);
    }
    if (layout.command)
        drawText(painter, layout.command->rect, layout.command->text, Layout::commandFont(), withAlpha(g.ink, 0.62),
            Qt::AlignLeft, 15, true);
    if (layout.body) {
        // Monospaced text is aligned left, so that its columns stay in line; other text is
        // centred. Under a title the body steps back to a paler ink. The line height is the box
        // divided by its lines: 54 for 3 lines gives 18, and a count of 0 is treated as 1.
        const bool mono = layout.monospacedBody;
        drawText(painter, layout.body->rect, layout.body->text, Layout::bodyFont(mono),
            m_render.title2 ? withAlpha(g.ink, 0.62) : g.ink, mono ? Qt::AlignLeft : Qt::AlignHCenter,
            layout.body->rect.height() / std::max(layout.body->lines, 1));
    }
    if (layout.rowsShown)
        paintRows(painter, layout, contentAlpha);
    if (layout.replyRow && layout.replyText)
        paintReply(painter, layout, contentAlpha);
    if (layout.hint) {
        painter.save();
        // The hint shares the answers' alpha, so both appear and vanish together.
        painter.setOpacity(contentAlpha * m_answersAlpha);
        drawText(painter, layout.hint->rect, layout.hint->text, Layout::hintFont(), withAlpha(g.ink, 0.6),
            Qt::AlignHCenter, 14);
        painter.restore();
    }
    painter.restore();
}
