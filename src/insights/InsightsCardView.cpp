/*
 * Measures and paints one statistics card as a vertical stack of items, each treated according to
 * its kind. bodyHeight gives an item's height for a width; contentHeight sums it for the layout
 * and paintCard uses it to place the items, so a change in how a kind is drawn needs the same
 * change there. paintEvent applies the card's entrance, paintCard draws the frame and walks the
 * items, and paintItem picks the painter for the kind. New content renews the geometry, while new
 * motion only repaints.
 */
#include "insights/InsightsCardView.h"

#include "insights/InsightsFormat.h"
#include "insights/InsightsPaint.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using Kind = CardItem::Kind;
using KitPaint::systemFont;
using KitPaint::withOpacity;

namespace {

// The measuring and the painting code share the sizes of bars, cells and columns below, which
// keeps the two in step; gaugeHeight is needed for measuring only, as the gauge is painted into
// the box it gets.
constexpr double gaugeHeight = 96;
constexpr double shareBarWidth = 150;
constexpr double shareBarHeight = 26;
constexpr double heatSide = 22;
constexpr double heatGap = 5;
constexpr double paceLabelWidth = 56;
constexpr double paceRangeWidth = 80;

QFont eyebrowFont(double tracking)
{
    return InsightsPaint::withTracking(KitPaint::monospacedFont(11, QFont::DemiBold), tracking);
}

QFont bannerFont(bool displayFace)
{
    QFont font = displayFace ? displayTitleFont(44) : InsightsPaint::systemSerif(44);
    return InsightsPaint::withTracking(font, -0.8);
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

double wrappedHeight(const QFont& font, const QString& text, double width, int align = Qt::AlignLeft)
{
    // The box is 1e6 high so that only the width limits the text, and a width below 1 is raised to
    // 1 so that wrapping still has a positive measure.
    const QRectF box
        = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), align | Qt::TextWordWrap, text);
    return std::ceil(box.height());
}

// A text in a frame of fixed width: on as many lines as it needs there, a word longer than the frame broken.
QString wrapped(const QFont& font, const QString& text, double width)
{
    return KitPaint::wrappedLines(text, font, width).join(QLatin1Char('\n'));
}

QFont paceLabelFont()
{
    return systemFont(13, QFont::Medium);
}

QFont paceRangeFont()
{
    return systemFont(11);
}

// A header's trailing label stands on the title's line when both fit with a gap, else on a line below it.
constexpr double headerGap = 12;

bool headerOnOneLine(const CardItem& item, double width)
{
    const double title = QFontMetricsF(InsightsPaint::titleFont()).horizontalAdvance(item.text);
    const double detail = QFontMetricsF(eyebrowFont(1.2)).horizontalAdvance(item.detail);
    // In a width of 200, a title of 120 and a detail of 60 share the line (120 + 12 + 60 = 192),
    // while a detail of 70 makes 202 and moves below. An empty detail counts as fitting, so no
    // second line is reserved for it.
    return item.detail.isEmpty() || title + headerGap + detail <= width;
}

// A detail row's label: after the value, up to the info symbol when there is one.
double detailLabelWidth(const CardItem& item, double width)
{
    const double value = QFontMetricsF(systemFont(15, QFont::DemiBold)).horizontalAdvance(item.text) + 6;
    // The 6 above is the gap after the value and the 20 keeps the symbol's place free: in a width
    // of 240 with a value 60 wide and a symbol, the label gets 240 - 66 - 20 = 154.
    return std::max(1.0, width - value - (item.symbol.isEmpty() ? 0 : 20));
}

// The pills' label font, and the width one pill needs for its symbol and its longer label.
QFont pillFont()
{
    return systemFont(13, QFont::DemiBold);
}

constexpr double pillGap = 6;

double pillWidth()
{
    const QFontMetricsF metrics(pillFont());
    // Padding 12, symbol 14, gap 6, label, padding 12: a label 50 wide needs a pill of 94. The
    // longer label decides, so either pill has room at this width.
    return 12 + 14 + 6
        + std::max(
            metrics.horizontalAdvance(QStringLiteral("Desktop")), metrics.horizontalAdvance(QStringLiteral("Mobile")))
        + 12;
}

// The pills stand side by side where both fit, else one above the other.
bool pillsSideBySide(double width)
{
    // With pills of 94 the row needs 2 × 94 + 6 = 194; at 193 they are stacked.
    return width >= 2 * pillWidth() + pillGap;
}

double pillHeight()
{
    return 9 + std::ceil(QFontMetricsF(pillFont()).height()) + 9;
}

double bodyHeight(const CardItem& item, double width)
{
    switch (item.kind) {
    case Kind::bigNumber:
    case Kind::valueText:
        // One line whatever the width: the big figures are not wrapped, so minimumContentWidth has
        // to reserve room for them.
        return lineHeight(InsightsPaint::bigFigureFont());
    case Kind::eyebrow:
        // The 2 is the offset at which paintItem starts the text below the item's top edge; both
        // places must use the same number.
        return 2 + wrappedHeight(eyebrowFont(1.3), item.text, width);
    case Kind::spacer:
        // A spacer has no body; the room it takes comes from its padTop and padBottom.
        return 0;
    case Kind::note:
        return wrappedHeight(systemFont(12), item.text, width);
    case Kind::gauge:
        return gaugeHeight;
    case Kind::divider:
        return 1;
    case Kind::detailRow:
        // The value stays on one line while its label may wrap beside it, so the taller of the two
        // sets the height.
        return std::max(lineHeight(systemFont(15, QFont::DemiBold)),
            wrappedHeight(systemFont(14), item.detail, detailLabelWidth(item, width)));
    case Kind::paragraph:
        return wrappedHeight(systemFont(14), item.text, width);
    case Kind::pills:
        return pillsSideBySide(width) ? pillHeight() : 2 * pillHeight() + pillGap;
    case Kind::header:
        // The second line and the 4 above it count only when the label does not fit beside the
        // title. paintHeader repeats the same test and offset.
        return wrappedHeight(InsightsPaint::titleFont(), item.text, width)
            + (headerOnOneLine(item, width) ? 0 : 4 + lineHeight(eyebrowFont(1.2)));
    case Kind::title:
        return wrappedHeight(InsightsPaint::titleFont(), item.text, width);
    case Kind::appRow:
        return shareBarHeight;
    case Kind::emptyLine:
        return wrappedHeight(systemFont(13), item.text, width);
    case Kind::heatmap: {
        const double rows = double(item.weeks.size());
        // Gaps lie only between the rows: five weeks take 5 × 22 + 4 × 5 = 130. Without the test,
        // no weeks would give -5.
        return rows > 0 ? rows * heatSide + (rows - 1) * heatGap : 0;
    }
    case Kind::fluencyRow:
        return std::max(lineHeight(systemFont(18, QFont::DemiBold)), lineHeight(systemFont(14))) + 1
            + lineHeight(systemFont(11));
    case Kind::paceRow:
        // The texts already carry their line breaks from wrapped, so measuring them 1e6 wide
        // counts those lines and adds none. The 24 is the bar's height, the least the row can
        // take.
        return std::max(
            { 24.0, wrappedHeight(paceLabelFont(), wrapped(paceLabelFont(), item.text, paceLabelWidth), 1e6),
                wrappedHeight(paceRangeFont(), wrapped(paceRangeFont(), item.detail, paceRangeWidth), 1e6) });
    case Kind::bannerLine:
        return wrappedHeight(bannerFont(item.displayFace), item.text, width, Qt::AlignHCenter);
    case Kind::bannerHint:
        return wrappedHeight(systemFont(14), item.text, width, Qt::AlignHCenter);
    }
    // Reached only by a value outside the kinds above; such an item adds nothing but its padding.
    return 0;
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
    int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The open upper half of a circle on the bottom edge of the rectangle, trimmed to a fraction from its left end.
QPainterPath semicircle(const QRectF& rect, double fraction)
{
    const double radius = InsightsFormat::semicircleRadius(rect.width(), rect.height());
    const QPointF centre(rect.center().x(), rect.bottom());
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(circle, 180);
    // Qt counts angles anticlockwise from three o'clock, so 180 is the left end and a negative
    // sweep passes over the top: a fraction of 0.5 sweeps -90 and ends at the highest point.
    path.arcTo(circle, 180, -180 * fraction);
    return path;
}

void paintGauge(
    QPainter& painter, const CardItem& item, const QRectF& rect, const QVTheme& theme, double progress, bool rtl)
{
    const double w = rect.width();
    // Right to left, the arc fills from its right end.
    painter.save();
    if (rtl) {
        // The three calls map x to 2 × centre - x. The state is restored before the texts are
        // drawn, or they would come out mirrored as well.
        painter.translate(rect.center().x(), 0);
        painter.scale(-1, 1);
        painter.translate(-rect.center().x(), 0);
    }
    // The stroke grows with the item: at a width of 240 it is 24 thick.
    QPen pen(InsightsPaint::accentWash(theme), w * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(semicircle(rect, 1));
    // The motion scales the value before it becomes a fraction, so the arc grows up to its final
    // length. At 0 nothing is drawn over the track, since a round cap could still leave a dot.
    const double fraction = InsightsFormat::gaugeFraction(item.value * progress, item.maxValue);
    if (fraction > 0) {
        pen.setColor(theme.accent());
        painter.setPen(pen);
        painter.drawPath(semicircle(rect, fraction));
    }
    painter.restore();
    const QFont top = InsightsPaint::withTracking(InsightsPaint::systemSerif(20), -0.3);
    const QFont bottom = systemFont(11);
    const double topH = lineHeight(top);
    const double bottomH = lineHeight(bottom);
    // The two lines are centred as one block and then lowered by a tenth of the width, 24 at a
    // width of 240, into the opening of the arc.
    const double y = rect.center().y() - (topH + bottomH) / 2 + w * 0.1;
    drawText(
        painter, QRectF(rect.left(), y, w, topH), top, theme.text(), item.text, Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(painter, QRectF(rect.left(), y + topH, w, bottomH), bottom, theme.textAt(0.64), item.detail,
        Qt::AlignHCenter | Qt::AlignVCenter);
}

void paintPills(QPainter& painter, const QRectF& rect, const QVTheme& theme, bool rtl)
{
    // The same test as in bodyHeight. In a row, rect is exactly one pill high; stacked, it holds
    // two pills and the gap, so the height of one has to be asked for.
    const bool row = pillsSideBySide(rect.width());
    const double width = row ? (rect.width() - pillGap) / 2 : rect.width();
    const double height = row ? rect.height() : pillHeight();
    struct Pill {
        QString symbol;
        QString label;
        QColor ink;
        QColor fill;
    };
    const Pill pills[] = {
        { QStringLiteral("desktopcomputer"), QStringLiteral("Desktop"), theme.inverseText(), theme.accent() },
        { QStringLiteral("iphone"), QStringLiteral("Mobile"), theme.accent(), InsightsPaint::accentWash(theme) },
    };
    // The first pill on the leading side, its symbol before its label.
    double x = rtl ? rect.right() - width : rect.left();
    double y = rect.top();
    for (const Pill& pill : pills) {
        const QRectF box(x, y, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill.fill);
        painter.drawPath(KitPaint::rounded(box, 9));
        // The symbol's centre lies 12 of padding plus half of its 14 wide slot from the leading
        // edge.
        const double symbolX = rtl ? box.right() - 12 - 7 : box.left() + 12 + 7;
        InsightsPaint::symbol(painter, pill.symbol, QPointF(symbolX, box.center().y()), 12, pill.ink);
        // The label in the pill, after the symbol.
        const double labelInset = 12 + 14 + 6;
        // Only the rectangle is chosen by direction here; the text's left alignment turns by
        // itself with the painter's layout direction, which paintItem sets beforehand.
        drawText(painter,
            QRectF(rtl ? box.left() : box.left() + labelInset, box.top(), box.width() - labelInset, box.height()),
            pillFont(), pill.ink, pill.label);
        if (row)
            x += rtl ? -(width + pillGap) : width + pillGap;
        else
            y += height + pillGap;
    }
}

// The bar fills from the track's leading end (its right end, right to left).
void paintBar(QPainter& painter, const QRectF& track, double fill, const QString& label, double labelOpacity,
    const QVTheme& theme, bool rtl)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(InsightsPaint::accentWash(theme));
    painter.drawPath(KitPaint::rounded(track, 6));
    if (fill > 0) {
        painter.setBrush(theme.accent());
        // Right to left, a fill of 60 in a track from 0 to 150 covers 90 to 150.
        painter.drawPath(
            KitPaint::rounded(QRectF(rtl ? track.right() - fill : track.left(), track.top(), fill, track.height()), 6));
    }
    if (!label.isEmpty() && labelOpacity > 0) {
        painter.save();
        // Multiplied into the painter's opacity rather than replacing it, so the label also fades
        // with a card that is still coming in.
        painter.setOpacity(painter.opacity() * std::clamp(labelOpacity, 0.0, 1.0));
        drawText(painter, rtl ? track.adjusted(0, 0, -8, 0) : track.adjusted(8, 0, 0, 0), systemFont(11, QFont::Bold),
            theme.inverseText(), label);
        painter.restore();
    }
}

} // namespace

// The icon source is dereferenced for app rows without a test, so content with such rows needs one
// that is not null.
InsightsCardView::InsightsCardView(
    CardContent content, int position, std::shared_ptr<const AppIconSource> icons, bool bare, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_position(position)
    , m_bare(bare)
    , m_icons(std::move(icons))
{
    // The height follows from the width because the texts wrap; the layout learns it through
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InsightsCardView::setContent(CardContent content)
{
    m_content = std::move(content);
    // New items can change the height and the minimum width, so the layout is told before the
    // repaint.
    updateGeometry();
    update();
}

void InsightsCardView::setMotion(const InsightsMotion& motion)
{
    m_motion = motion;
    // No new geometry is asked for: heights and minimum widths do not depend on the motion, so the
    // card keeps its size through every frame.
    update();
}

// The width is the one left inside the padding, which callers take off first. An item with padTop
// 8, a body of 20 and padBottom 4 adds 32.
double InsightsCardView::contentHeight(const CardContent& content, double width)
{
    double height = 0;
    for (const CardItem& item : content.items)
        height += item.padTop + bodyHeight(item, width) + item.padBottom;
    return height;
}

int InsightsCardView::heightForWidth(int width) const
{
    const double inset = m_bare ? 0 : padding;
    // The padding comes off the width before measuring and goes onto the height afterwards;
    // rounding up keeps a fraction from cutting the last line.
    return int(std::ceil(contentHeight(m_content, width - 2 * inset) + 2 * inset));
}

double InsightsCardView::minimumContentWidth(const CardContent& content)
{
    double least = 0;
    for (const CardItem& item : content.items) {
        // Only kinds that can neither wrap nor shrink ask for a width here; those under default
        // set no minimum.
        switch (item.kind) {
        case Kind::bigNumber:
            // The final value is measured, not the one being counted up, so the minimum stays
            // still during the animation. A placeholder is measured as the dash that is painted
            // for it.
            least = std::max(least,
                textWidth(InsightsPaint::bigFigureFont(),
                    item.placeholder ? QString(QChar(0x2014)) : InsightsFormat::animatedCount(item.value)));
            break;
        case Kind::valueText:
            least = std::max(least, textWidth(InsightsPaint::bigFigureFont(), item.text));
            break;
        case Kind::pills:
            // One pill above the other.
            least = std::max(least, pillWidth());
            break;
        case Kind::appRow:
            // Bar 150, gap 12, icon 24, gap 12 and 40 for the name make 238; a name longer than
            // its room is elided when painted.
            least = std::max(least, shareBarWidth + 12 + 24 + 12 + 40);
            break;
        case Kind::heatmap:
            // A gap is counted after the last cell too: seven days ask for 7 × 27 = 189, 5 more
            // than they cover.
            for (const auto& week : item.weeks)
                least = std::max(least, double(week.size()) * (heatSide + heatGap));
            break;
        default:
            break;
        }
    }
    return least;
}

QSize InsightsCardView::minimumSizeHint() const
{
    const double inset = m_bare ? 0 : padding;
    // At least 120 wide, even when no item asks for a width. The height returned belongs to this
    // narrow width, where the texts take the most lines.
    const int width = std::max(120, int(std::ceil(minimumContentWidth(m_content) + 2 * inset)));
    return { width, heightForWidth(width) };
}

QSize InsightsCardView::sizeHint() const
{
    return { 280, heightForWidth(280) };
}

void InsightsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double e = m_motion.entrance(m_position);
    // Opacity is held between 0 and 1, whereas the scale and the slide below use e as it is, so a
    // value above 1 would carry the card slightly past its place.
    painter.setOpacity(std::clamp(e, 0.0, 1.0));
    // Scaled about the top centre and slid up into place.
    const double scale = 0.94 + 0.06 * e;
    // The two translations around the scaling keep the middle of the top edge as the fixed point.
    // At e = 0.5 the card is 13 lower and 0.97 of its size.
    painter.translate(width() / 2.0, 26 * (1 - e));
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, 0);
    // Blurred while it comes in (radius 6 in the start pose).
    const double blur = 6 * std::clamp(1 - e, 0.0, 1.0);
    // From e of about 0.96 the radius is under 0.25 and the card is painted directly, without the
    // cost of a layer.
    if (blur < 0.25) {
        paintCard(painter);
        return;
    }
    const double dpr = devicePixelRatioF();
    // The layer is sized in device pixels and then told its ratio, so the card is painted in the
    // same coordinates as on the widget: 280 wide at a ratio of 1.5 gives 420 pixels.
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The braces end this painter before the layer is read for blurring.
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.setRenderHint(QPainter::TextAntialiasing);
        paintCard(inner);
    }
    painter.drawImage(QPointF(0, 0), InsightsPaint::blurred(layer, blur));
}

void InsightsCardView::paintCard(QPainter& painter) const
{
    const QVTheme theme(QVTheme::schemeOf(this));
    // Half a pixel inwards, the border of width 1 falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double inset = m_bare ? 0 : padding;
    if (!m_bare) {
        painter.setPen(QPen(theme.divider(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(theme.surface());
        painter.drawPath(KitPaint::rounded(bounds, 18));
    }
    // The same inner width as in heightForWidth; with another one the texts would wrap differently
    // from what was measured.
    const double width = this->width() - 2 * inset;
    double y = inset;
    for (const CardItem& item : m_content.items) {
        y += item.padTop;
        const double h = bodyHeight(item, width);
        const QRectF box(inset, y, width, h);
        if (item.veiled) {
            // The veil: the content blurred and faded, so the figures are hinted, not read.
            const double dpr = devicePixelRatioF();
            // Room around the item for the blur and for strokes that reach past it (the gauge's round caps).
            const QRectF area = box.adjusted(-12, -item.padTop - 6, 12, item.padBottom + 16);
            QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            {
                QPainter inner(&layer);
                inner.setRenderHint(QPainter::Antialiasing);
                // Moves the area's corner to the layer's origin, so paintItem can go on using the
                // card's coordinates.
                inner.translate(-area.topLeft());
                paintItem(inner, item, box, theme);
            }
            painter.save();
            // Combined with the opacity already set: in a card at 0.5 the veiled item is drawn at
            // 0.425.
            painter.setOpacity(painter.opacity() * 0.85);
            painter.drawImage(area.topLeft(), InsightsPaint::blurred(layer, 7));
            painter.restore();
        } else {
            paintItem(painter, item, box, theme);
        }
        y += h + item.padBottom;
    }
}

namespace {

// Right to left, a box placed from the item's leading edge is mirrored across the item.
QRectF mirrored(const QRectF& r, bool rtl, const QRectF& box)
{
    // In an item from 0 to 200, a box from 10 to 50 moves to 150 to 190 and keeps its size.
    return rtl ? QRectF(r.left() + r.right() - box.right(), box.top(), box.width(), box.height()) : box;
}

// The title, and the trailing label on its baseline or, when both do not fit on one line, below it.
void paintHeader(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme, bool rtl)
{
    const QRectF titleLine(
        r.left(), r.top(), r.width(), wrappedHeight(InsightsPaint::titleFont(), item.text, r.width()));
    drawText(painter, titleLine, InsightsPaint::titleFont(), theme.text(), item.text,
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    const QFont small = eyebrowFont(1.2);
    painter.setFont(small);
    painter.setPen(theme.textAt(0.64));
    if (headerOnOneLine(item, r.width())) {
        // The trailing label sits on the title's baseline.
        const double baseline = r.top() + QFontMetricsF(InsightsPaint::titleFont()).ascent();
        // Given a point instead of a rectangle, drawText places the baseline there and does no
        // aligning, so the label's left edge is worked out from its width.
        painter.drawText(QPointF(rtl ? r.left() : r.right() - textWidth(small, item.detail), baseline), item.detail);
    } else {
        // Too long for one line with the title (German, French, Russian ...): below it, at the start.
        painter.drawText(QRectF(r.left(), titleLine.bottom() + 4, r.width(), lineHeight(small)),
            Qt::AlignLeft | Qt::AlignVCenter, item.detail);
    }
}

// An application's share: its bar, its icon and its name.
void paintAppRow(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme,
    const InsightsMotion& motion, const AppIconSource& icons, bool rtl)
{
    const double f = item.value * motion.bar(item.index);
    const QRectF track(r.left(), r.top(), shareBarWidth, shareBarHeight);
    // The bar grows with the motion, while its label shows the final share from the start and only
    // fades in.
    paintBar(painter, mirrored(r, rtl, track), InsightsFormat::shareFillWidth(f, shareBarWidth),
        InsightsFormat::shareLabel(item.value), motion.bar(item.index), theme, rtl);
    const QRectF iconBox(track.right() + 12, r.center().y() - 12, 24, 24);
    const std::optional<QIcon> icon = icons.iconOf(item.extra);
    // Without an icon its place stays empty, so the names still line up. Right to left only the
    // box moves; the picture itself is not flipped.
    if (icon && !icon->isNull())
        icon->paint(&painter, mirrored(r, rtl, iconBox).toRect());
    const double x = iconBox.right() + 12;
    // In an item 238 wide the name starts at 198 and has 40 left. Both the rectangle and the
    // eliding work from that same remainder.
    drawText(painter, mirrored(r, rtl, QRectF(x, r.top(), std::max(0.0, r.right() - x), r.height())),
        systemFont(14, QFont::DemiBold), theme.text(),
        QFontMetricsF(systemFont(14, QFont::DemiBold)).elidedText(item.text, Qt::ElideRight, r.right() - x));
}

// The weeks of the streak, a cell a day, growing in as the card appears.
void paintHeatmap(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme,
    const InsightsMotion& motion, bool rtl)
{
    const QColor ghost = withOpacity(theme.textAt(0.22), 0.5);
    // Counts the empty slots too, so a cell's turn in the animation follows its place in the grid:
    // with seven slots a week, the third week begins at 14.
    int index = 0;
    double y = r.top();
    for (const auto& week : item.weeks) {
        double x = r.left();
        for (const StreakGrid::Slot& slot : week) {
            if (slot) {
                const bool lit = motion.animate;
                const bool filled = slot->active && lit;
                // Active cells grow from 0.35 of their side to the whole: halfway it is 0.675, or
                // 14.85 of 22. The others stand at full size from the start.
                const double grow = slot->active ? 0.35 + 0.65 * motion.heatCell(index) : 1.0;
                const QRectF cell = mirrored(r, rtl, QRectF(x, y, heatSide, heatSide));
                const QPointF c = cell.center();
                const QRectF shown(
                    c.x() - heatSide * grow / 2, c.y() - heatSide * grow / 2, heatSide * grow, heatSide * grow);
                // The corner radius follows the side shown, so a growing cell keeps its shape.
                const QPainterPath shape = KitPaint::rounded(shown, shown.width() * 0.26);
                painter.setPen(Qt::NoPen);
                if (!slot->future) {
                    painter.setBrush(filled ? theme.accent() : InsightsPaint::accentWash(theme));
                    painter.drawPath(shape);
                }
                // A future day is an outline alone, today has its fill and an accent outline, and
                // a past day has only the fill.
                if (slot->future || slot->today) {
                    const QColor outline = slot->future ? withOpacity(ghost, 0.4) : theme.accent();
                    painter.setBrush(Qt::NoBrush);
                    painter.setPen(QPen(outline, slot->today ? 1.5 : 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                    painter.drawPath(shape);
                }
            }
            // An empty slot moves on as well, so every day stays in its own column.
            x += heatSide + heatGap;
            ++index;
        }
        y += heatSide + heatGap;
    }
}

void paintFluencyRow(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme, bool rtl)
{
    InsightsPaint::symbol(
        painter, item.symbol, QPointF(rtl ? r.right() - 11 : r.left() + 11, r.center().y()), 15, theme.accent());
    // The symbol has a slot of 22, which is why it is centred 11 from the edge, followed by a gap
    // of 12; the figure and the line below it both start here.
    const double x = r.left() + 22 + 12;
    const QFont figure = systemFont(18, QFont::DemiBold);
    const double top = lineHeight(figure);
    drawText(painter, mirrored(r, rtl, QRectF(x, r.top(), r.right() - x, top)), figure, theme.text(), item.text);
    const double labelX = x + textWidth(figure, item.text) + 6;
    drawText(painter, mirrored(r, rtl, QRectF(labelX, r.top(), r.right() - labelX, top)), systemFont(14),
        theme.textAt(0.64), item.detail);
    // Takes what is left under the figure's line and the gap of 1, the same two amounts bodyHeight
    // counts above this text.
    drawText(painter, mirrored(r, rtl, QRectF(x, r.top() + top + 1, r.right() - x, r.bottom() - r.top() - top - 1)),
        systemFont(11), theme.textAt(0.40), item.extra);
}

// The label on the leading side, the bar, the range on the trailing one.
void paintPaceRow(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme,
    const InsightsMotion& motion, bool rtl)
{
    drawText(painter, mirrored(r, rtl, QRectF(r.left(), r.top(), paceLabelWidth, r.height())), paceLabelFont(),
        theme.text(), wrapped(paceLabelFont(), item.text, paceLabelWidth), Qt::AlignLeft | Qt::AlignVCenter);
    // The 24 is the two gaps of 12 beside the bar: an item 300 wide leaves 300 - 56 - 80 - 24 =
    // 140. At 160 or less the bar has no width.
    const double barWidth = std::max(0.0, r.width() - paceLabelWidth - paceRangeWidth - 24);
    const double progress = motion.bar(item.index);
    const QRectF track(r.left() + paceLabelWidth + 12, r.center().y() - 12, barWidth, 24);
    const double fill
        = InsightsFormat::paceFillWidth(item.value * progress, barWidth, item.count >= 1 && motion.animate);
    // The fill is held to the bar's width, so it cannot run past the track. With a count below 1
    // the label is empty and the bar stays without a percentage.
    paintBar(painter, mirrored(r, rtl, track), std::min(fill, barWidth),
        item.count >= 1 ? InsightsFormat::percent(item.value) : QString(), progress, theme, rtl);
    drawText(painter, mirrored(r, rtl, QRectF(r.right() - paceRangeWidth, r.top(), paceRangeWidth, r.height())),
        paceRangeFont(), theme.textAt(0.40), wrapped(paceRangeFont(), item.detail, paceRangeWidth),
        Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

void InsightsCardView::paintItem(QPainter& painter, const CardItem& item, const QRectF& r, const QVTheme& theme) const
{
    // Right to left the card reads from its right edge: the texts' leading alignment follows the painter's
    // direction, and every box placed from the leading edge is mirrored across the item.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Set for each item, because a veiled one arrives with a painter opened on an image, which
    // does not take over this widget's direction.
    painter.setLayoutDirection(layoutDirection());
    switch (item.kind) {
    case Kind::bigNumber: {
        // Without an earlier figure, start equals the value and the change has no effect. From 100
        // to 140, a change of 0.5 gives 120, and a count of 0.5 then shows 60.
        const double start = item.from.value_or(item.value);
        const double value = start + (item.value - start) * m_motion.valueChange();
        const QString text
            = item.placeholder ? QString(QChar(0x2014)) : InsightsFormat::animatedCount(value * m_motion.count());
        drawText(painter, r, InsightsPaint::bigFigureFont(), theme.text(), text);
        break;
    }
    case Kind::valueText:
        drawText(painter, r, InsightsPaint::bigFigureFont(), theme.text(), item.text);
        break;
    case Kind::eyebrow:
        drawText(painter, r.adjusted(0, 2, 0, 0), eyebrowFont(1.3), theme.textAt(0.64), item.text,
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
        break;
    case Kind::spacer:
        break;
    case Kind::note:
        drawText(
            painter, r, systemFont(12), theme.textAt(0.40), item.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        break;
    case Kind::gauge:
        paintGauge(painter, item, r, theme, m_motion.gauge(), rtl);
        break;
    case Kind::divider:
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), theme.divider());
        break;
    case Kind::detailRow: {
        const QFont valueFont = systemFont(15, QFont::DemiBold);
        // Centred on the item's full height, so the value stands beside the middle of a label that
        // wraps.
        drawText(painter, r, valueFont, theme.text(), item.text);
        const double x = r.left() + textWidth(valueFont, item.text) + 6;
        drawText(painter, mirrored(r, rtl, QRectF(x, r.top(), detailLabelWidth(item, r.width()), r.height())),
            systemFont(14), theme.textAt(0.64), item.detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
        // The symbol's centre is 7 from the trailing edge, inside the 20 that detailLabelWidth
        // keeps free for it.
        if (!item.symbol.isEmpty())
            InsightsPaint::symbol(painter, item.symbol, QPointF(rtl ? r.left() + 7 : r.right() - 7, r.center().y()), 12,
                theme.textAt(0.40));
        break;
    }
    case Kind::paragraph:
        drawText(painter, r, systemFont(14), theme.text(), item.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        break;
    case Kind::pills:
        paintPills(painter, r, theme, rtl);
        break;
    case Kind::header:
        paintHeader(painter, item, r, theme, rtl);
        break;
    case Kind::title:
        drawText(painter, r, InsightsPaint::titleFont(), theme.text(), item.text,
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        break;
    case Kind::appRow:
        paintAppRow(painter, item, r, theme, m_motion, *m_icons, rtl);
        break;
    case Kind::emptyLine:
        drawText(
            painter, r, systemFont(13), theme.textAt(0.64), item.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        break;
    case Kind::heatmap:
        paintHeatmap(painter, item, r, theme, m_motion, rtl);
        break;
    case Kind::fluencyRow:
        paintFluencyRow(painter, item, r, theme, rtl);
        break;
    case Kind::paceRow:
        paintPaceRow(painter, item, r, theme, m_motion, rtl);
        break;
    case Kind::bannerLine:
        drawText(painter, r, bannerFont(item.displayFace), theme.text(), item.text,
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
        break;
    case Kind::bannerHint:
        drawText(painter, r, systemFont(14), theme.textAt(0.64), item.text,
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
        break;
    }
}
