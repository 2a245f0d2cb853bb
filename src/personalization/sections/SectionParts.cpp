/*
 * Draws and lays out the small widgets that the personalization sections are built from.
 * RoundedBox and InkSymbolButton hold their colours as functions of the theme and call them at
 * each paint, while ChipButton is given fixed colours. In both buttons a mouse release inside the
 * widget and press() lead to trigger(), which tells the owner. QVWrap keeps its arithmetic in two
 * static functions, measure() for the size and place() for the positions. These two must break
 * lines at the same points, or the height the layout asks for would not fit the children it
 * places.
 */
#include "personalization/sections/SectionParts.h"

#include "core/Localization.h"

#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {
const QColor kWarningRed = QColor::fromRgbF(0.878f, 0.361f, 0.329f);
}

RoundedBox::RoundedBox(
    QWidget* content, int padding, double radius, Ink fill, Ink stroke, double strokeWidth, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
    , m_strokeWidth(strokeWidth)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // Adding the content to this layout makes the box its parent, so the content is deleted with
    // the box.
    layout->addWidget(content);
}

// A repaint is enough here: the stroke takes no room in the layout, so the padding and the size
// hint stay as they were.
void RoundedBox::setStroke(Ink stroke, double width)
{
    m_stroke = std::move(stroke);
    m_strokeWidth = width;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the path moves in by half the stroke to keep the outline
    // whole inside the widget: a width of 3 gives an inset of 1.5 on each side. Without a stroke
    // the fill reaches the edges.
    const double inset = m_stroke ? m_strokeWidth / 2 : 0;
    const QPainterPath shape = KitPaint::rounded(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius);
    if (m_fill)
        painter.fillPath(shape, m_fill(theme));
    if (m_stroke) {
        painter.setPen(QPen(m_stroke(theme), m_strokeWidth));
        painter.drawPath(shape);
    }
}

InkSymbolButton::InkSymbolButton(const QString& symbol, double points, RoundedBox::Ink ink, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_ink(std::move(ink))
{
    setCursor(Qt::PointingHandCursor);
}

QSize InkSymbolButton::sizeHint() const
{
    // The symbol's point size plus 8, rounded up: 13 points give a square of 21.
    const int side = int(std::ceil(m_points + 8));
    return { side, side };
}

void InkSymbolButton::trigger()
{
    // The mouse and the keyboard both end here, so this one check keeps a disabled button silent
    // on either path.
    if (isEnabled())
        Q_EMIT triggered();
}

void InkSymbolButton::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_ink(theme);
    if (!isEnabled())
        color = KitPaint::withOpacity(color, 0.4);
    KitPaint::symbol(painter, m_symbol, QRectF(rect()).center(), m_points, color);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), std::min(width(), height()) / 2.0));
}

void InkSymbolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button does nothing, so a press can be called off by dragging away
    // before letting go.
    if (rect().contains(event->position().toPoint()))
        trigger();
}

void paintBannerBackdrop(QPainter& painter, const QRectF& bounds, const BannerBackdrop& backdrop)
{
    // The clip stays on the painter after the return: what the caller draws next is cut to the
    // same shape unless it saves the painter before the call and restores it after.
    painter.setClipPath(KitPaint::rounded(bounds, 18));
    if (const auto picture = MainPromoBanner::backgroundPicture(backdrop.image)) {
        // Without stretch the picture covers the bounds and its overflow is cut evenly on both
        // sides: a 400 x 200 picture in 300 x 300 bounds is drawn at 600 x 300, starting 150 left
        // of the bounds.
        const QSizeF scaled = backdrop.stretch
            ? bounds.size()
            : QSizeF(picture->size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(bounds.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), *picture);
    } else {
        QLinearGradient fallback(bounds.topLeft(), bounds.topRight());
        fallback.setColorAt(0, backdrop.from);
        fallback.setColorAt(1, backdrop.to);
        painter.fillRect(bounds, fallback);
    }
    QLinearGradient veil(bounds.topLeft(), bounds.topRight());
    veil.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(backdrop.veilStart)));
    veil.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(backdrop.veilEnd)));
    painter.fillRect(bounds, veil);
}

QWidget* sourcePill(const QString& text)
{
    auto* label
        = new KitText(text, KitPaint::systemFont(11, QFont::Medium), [](const QVTheme& t) { return t.violet(); });
    auto* box = new RoundedBox(label, 0, 9, [](const QVTheme& t) { return t.violetWash(); });
    // The box takes a single padding for all four sides, so it is built with 0 and the uneven
    // margins are set on its layout afterwards.
    box->layout()->setContentsMargins(7, 2, 7, 2);
    return box;
}

ErrorRow::ErrorRow(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new InkSymbolButton(
        QStringLiteral("exclamationmark.triangle.fill"), 13, [](const QVTheme&) { return kWarningRed; });
    // The warning sign only shows: it is no button.
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The stretch of 1 gives the message the width the two symbols leave. They are aligned to the
    // top to stay beside its first line when it wraps.
    row->addWidget(new KitText(
                       message, KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }, true),
        1);
    auto* close = new InkSymbolButton(QStringLiteral("xmark"), 11, [](const QVTheme& t) { return t.textAt(0.4); });
    close->setAccessibleName(translate(QStringLiteral("Chiudi"), QStringLiteral("Close")));
    // The row does not hide or delete itself; it passes the click on and leaves that to its owner.
    connect(close, &InkSymbolButton::triggered, this, &ErrorRow::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    auto* band = new QVBoxLayout(this);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(
        new RoundedBox(content, 14, 12, [](const QVTheme&) { return KitPaint::withOpacity(kWarningRed, 0.10); }));
}

ChipButton::ChipButton(const QString& text, QFont font, QColor ink, QColor fill, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_text(text)
    , m_font(std::move(font))
    , m_ink(ink)
    , m_fill(fill)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    // The text's ink, which in some scripts (Devanagari, Bengali) reaches past its advance and its line.
    double width = KitPaint::inkWidth(m_font, m_text);
    // Zero means no limit. The limit holds for the text before padding: with a limit of 100, a
    // text 140 wide gives a chip 132 wide, and painting elides the text to 100.
    if (m_maxTextWidth > 0)
        width = std::min(width, double(m_maxTextWidth));
    // The 32 and 20 are twice the 16 and 10 that paintEvent() takes off each side, so they must
    // change together.
    return { int(std::ceil(width + 32)), int(std::ceil(KitPaint::lineHeight(m_font, m_text) + 20)) };
}

QSize ChipButton::minimumSizeHint() const
{
    // A chip that may shrink keeps room for the ellipsis its elided text ends with.
    const QFontMetricsF metrics(m_font);
    return { int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")) + 32)), sizeHint().height() };
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(KitPaint::rounded(QRectF(rect()), 12), m_fill);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 12));
    painter.setFont(m_font);
    painter.setPen(m_ink);
    const QRectF textRect = QRectF(rect()).adjusted(16, 10, -16, -10);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, textRect.width()));
}

void ChipButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        trigger();
}

QVWrap::QVWrap(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

QVWrap::~QVWrap()
{
    // A QLayout does not delete its items by itself. The widgets in them are left alone, since
    // they belong to their parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// With spacing 8, a width of 120 and children of 50 x 20, 60 x 30 and 40 x 20, the first two fill
// 118 and the third starts a new line at 38, which gives 120 x 58. With no proposed width they
// make one line of 166 x 30. An empty list has height 0.
QSizeF QVWrap::measure(const QList<QSizeF>& sizes, double spacing, double proposedWidth)
{
    const double maxW = proposedWidth < 0 ? std::numeric_limits<double>::infinity() : proposedWidth;
    double run = 0, y = 0, lineH = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        // The run already includes the gap after the last child. A child wider than the whole line
        // still goes on it when the line is empty, so no blank line comes before it.
        if (run > 0 && run + size.width() > maxW) {
            y += lineH + spacing;
            run = 0;
            lineH = 0;
        }
        run += size.width() + spacing;
        lineH = std::max(lineH, size.height());
        widest = std::max(widest, run - spacing);
    }
    return { std::isinf(maxW) ? widest : maxW, y + lineH };
}

// Breaks lines as measure() does, with x counted from the left edge of the rectangle. The children
// of the example there land at (0, 0), (58, 0) and (0, 38), each at the top of its line.
QList<QRectF> QVWrap::place(const QList<QSizeF>& sizes, double spacing, const QRectF& granted)
{
    QList<QRectF> rects;
    double x = granted.left(), y = granted.top(), lineH = 0;
    for (const QSizeF& size : sizes) {
        if (x > granted.left() && x + size.width() > granted.right()) {
            x = granted.left();
            y += lineH + spacing;
            lineH = 0;
        }
        rects.append(QRectF(QPointF(x, y), size));
        lineH = std::max(lineH, size.height());
        x += size.width() + spacing;
    }
    return rects;
}

void QVWrap::addItem(QLayoutItem* item)
{
    // The layout owns the item from here on, until takeAt() hands it back.
    m_items.append(item);
}

QLayoutItem* QVWrap::takeAt(int index)
{
    // Null past the end is what stops the loop in the destructor.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> QVWrap::sizes() const
{
    QList<QSizeF> out;
    for (QLayoutItem* item : m_items)
        out.append(QSizeF(item->sizeHint()));
    return out;
}

QSize QVWrap::sizeHint() const
{
    return measure(sizes(), m_spacing, -1).toSize();
}

QSize QVWrap::minimumSize() const
{
    // As narrow as the widest child, and as tall as the wrapping at that width needs.
    double widest = 0;
    for (const QSizeF& size : sizes())
        widest = std::max(widest, size.width());
    return { int(widest), heightForWidth(int(widest)) };
}

int QVWrap::heightForWidth(int width) const
{
    return int(std::ceil(measure(sizes(), m_spacing, width).height()));
}

void QVWrap::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const QList<QRectF> rects = place(sizes(), m_spacing, QRectF(rect));
    // From the right, each line starts at the right edge: the placing mirrors inside the rectangle.
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    // Mirroring keeps each child's size: in a rectangle 120 wide, a child 50 wide placed at 0
    // moves to 70.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QStyle::visualRect(direction, rect, rects[i].toRect()));
}
