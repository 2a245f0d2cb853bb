/*
 * Paints the highlights card in fixed 640 × 400 coordinates; paintEvent scales the painter
 * beforehand, so the layout is the same at each widget size. The order in paint matters: the apps
 * block is measured first, the headline fits into the room it leaves and returns the header's
 * height, and the figures get what header and footer leave over. For the icons' entry, setAnimate
 * runs a ticker that asks for repaints, and iconProgress turns its elapsed time into a value per
 * icon.
 */
#include "insights/HighlightsCardView.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "insights/AppIcons.h"
#include "uikit/DisplayFonts.h"
#include "uikit/Easing.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double cardPadding = 32;
constexpr double iconSide = 64;
constexpr double gridSpacing = 12;

QColor ink(double opacity = 1.0)
{
    return rgba8(20, 21, 22, opacity);
}

// The entry of one icon: a spring delayed 0.1 s per position (settled: in place).
double iconSpring(double seconds, int index)
{
    // Negative until the icon's turn comes: at 0.15 s the icon at index 2 has t = -0.05.
    const double t = seconds - 0.1 * index;
    // From the settling time on the value is exactly 1, with no remainder of the spring.
    if (t >= Easing::springSettleTime(0.42, 0.7))
        return 1;
    return Easing::spring(t, 0.42, 0.7);
}

QFont valueFontFitting(const QString& text, double width)
{
    // Sizes from 40 down to 21 points are tried; the 21 point font is returned even when the text
    // is still too wide.
    QFont font = KitPaint::systemFont(40, QFont::DemiBold);
    // One line, shrinking down to half size when it does not fit.
    for (double points = 40; points > 20; points -= 1) {
        font = KitPaint::systemFont(points, QFont::DemiBold);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

} // namespace

HighlightsCardView::HighlightsCardView(HighlightsData data, HighlightsCardColor colour, Scheduler& scheduler,
    std::optional<QString> lang, double scale, QWidget* parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_colour(colour)
    , m_lang(std::move(lang))
    , m_scale(scale)
    , m_scheduler(scheduler)
{
    // sizeHint reads m_scale, which the initialiser list has set by now.
    setFixedSize(sizeHint());
}

QSize HighlightsCardView::sizeHint() const
{
    // A scale of 0.5 gives a widget of 320 × 200.
    return { int(std::lround(cardWidth * m_scale)), int(std::lround(cardHeight * m_scale)) };
}

void HighlightsCardView::setColour(HighlightsCardColor colour)
{
    m_colour = colour;
    update();
}

void HighlightsCardView::setAnimate(bool animate)
{
    // Set before any repaint is asked for, as iconProgress reads it first.
    m_animate = animate;
    if (!animate) {
        if (m_ticker)
            m_ticker->stop();
        update();
        return;
    }
    if (!m_ticker) {
        // The ticker is made on the first animation and reused. Index 2 is the last icon there can
        // be, since HighlightsData keeps at most three applications, and it starts last, so its
        // progress decides when to stop.
        m_ticker = std::make_unique<FrameTicker>(Clock::system(), m_scheduler, [this](std::chrono::milliseconds) {
            update();
            if (iconProgress(2) >= 1)
                m_ticker->stop();
        });
    }
    m_ticker->start();
    update();
}

double HighlightsCardView::iconProgress(int index) const
{
    if (!m_animate)
        return 0;
    // A card whose setAnimate was never called has no ticker, and one whose entry has ended has a
    // stopped one; both draw their icons in place.
    if (!m_ticker || !m_ticker->isRunning())
        return 1;
    // The ticker counts milliseconds, the spring takes seconds.
    return iconSpring(m_ticker->elapsed().count() / 1000.0, index);
}

QString HighlightsCardView::webAddress()
{
    return QStringLiteral("quenvale.app");
}

QList<QIcon> HighlightsCardView::appIcons(const HighlightsData& data)
{
    QList<QIcon> icons;
    for (const QString& id : data.appPiuUsate) {
        // A missing icon leaves no gap: the next one moves up, and its delay follows the new
        // position.
        if (auto icon = AppIcons::highlightsIcon(id))
            icons.append(*icon);
    }
    return icons;
}

namespace {
// The card's content box and its reading direction. In Arabic and Urdu the card reads from the right: the
// headline and the figures from the right edge, the apps block on the left.
struct CardFrame {
    QRectF inner;
    bool rtl = false;

    [[nodiscard]] QRectF lead(const QRectF& box) const
    {
        // Mirrors a box about the middle of the content. With inner from 32 to 608, a box from 392
        // to 608 moves to 32 + 608 - 608 = 32 and ends at 248.
        return rtl ? QRectF(inner.left() + inner.right() - box.right(), box.top(), box.width(), box.height()) : box;
    }
    // AlignAbsolute keeps Qt from swapping left and right by the layout direction, which would
    // undo the choice made here.
    [[nodiscard]] int leading() const { return Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft); }
    [[nodiscard]] int trailing() const { return Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight); }
};

// The apps block of the header: the caption over the icons of the most used apps.
struct AppsBlock {
    QList<QIcon> icons;
    QFont captionFont;
    QString caption;
    // Width and height stay 0 without icons, so the headline then gets the full width and sets the
    // header's height alone.
    double width = 0;
    double height = 0;
};

void paintBackground(QPainter& painter, const QRectF& card, HighlightsCardColor colour)
{
    const double cardWidth = card.width();
    const double cardHeight = card.height();
    if (const auto image = ResourceBundle::shared().highlightsBackground(HighlightsCardColors::imageName(colour))) {
        // Scaled to fill, the overflow clipped.
        const QSizeF size = QSizeF(image->size()) / image->devicePixelRatio();
        // The larger ratio covers the card both ways. A 1280 × 1000 image has ratios 0.5 and 0.4;
        // at 0.5 it shows as 640 × 500 and starts at y = -50.
        const double s = std::max(cardWidth / size.width(), cardHeight / size.height());
        const QSizeF shown = size * s;
        painter.drawImage(
            QRectF(QPointF((cardWidth - shown.width()) / 2, (cardHeight - shown.height()) / 2), shown), *image);
    } else {
        painter.fillRect(card, HighlightsCardColors::color(colour));
    }
}

// The headline in the room the apps block leaves; gives the header's height.
double paintHeadline(
    QPainter& painter, const CardFrame& frame, const AppsBlock& apps, const std::optional<QString>& lang)
{
    const QRectF& inner = frame.inner;
    const bool rtl = frame.rtl;
    const QString first = translate(QStringLiteral("Ho scritto "), QStringLiteral("I wrote "), lang);
    const QString second = translate(QStringLiteral("con la voce"), QStringLiteral("with my voice"), lang);
    const QFont titleFont = displayTitleFont(34);
    const QFont italicFont = displayItalicFont(34);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF italicMetrics(italicFont);
    // Beside a block 216 wide, 576 - 216 - 28 leaves 332 points for the headline.
    const double headlineRoom = inner.width() - (apps.icons.isEmpty() ? 0 : apps.width + 16 + 12);
    const double lineH = std::max(titleMetrics.height(), italicMetrics.height());
    // Each part is measured in the font it is drawn in; if the sum is too wide, the second part
    // goes to its own line.
    const bool oneLine
        = titleMetrics.horizontalAdvance(first) + italicMetrics.horizontalAdvance(second) <= headlineRoom;
    const double headlineHeight = oneLine ? lineH : 2 * lineH;
    // The taller of headline and apps block sets the header's height, and the shorter one is
    // centred in it.
    const double headerHeight = std::max(headlineHeight, apps.height);
    const double headlineTop = inner.top() + (headerHeight - headlineHeight) / 2;
    painter.setPen(ink());
    painter.setFont(titleFont);
    // The first words, a space, then the slanted ones: from the right edge right to left. The space is laid
    // out by hand, as a trailing space would sit on either side of a right-to-left run.
    const QString firstWords = first.trimmed();
    const double firstWidth = titleMetrics.horizontalAdvance(firstWords) + titleMetrics.horizontalAdvance(QChar(' '));
    const double secondWidth = italicMetrics.horizontalAdvance(second);
    // Drawing at a point takes the left end of the baseline: the ascent is added to the top, and
    // right to left the text's own width is taken off the right edge.
    painter.drawText(QPointF(rtl ? inner.right() - titleMetrics.horizontalAdvance(firstWords) : inner.left(),
                         headlineTop + titleMetrics.ascent()),
        firstWords);
    painter.setFont(italicFont);
    if (oneLine) {
        painter.drawText(QPointF(rtl ? inner.right() - firstWidth - secondWidth : inner.left() + firstWidth,
                             headlineTop + italicMetrics.ascent()),
            second);
    } else {
        // The second line starts again at the leading edge, one line height lower, with no space
        // to allow for.
        painter.drawText(
            QPointF(rtl ? inner.right() - secondWidth : inner.left(), headlineTop + lineH + italicMetrics.ascent()),
            second);
    }
    return headerHeight;
}

void paintApps(QPainter& painter, const CardFrame& frame, const AppsBlock& apps, double headerHeight,
    const std::function<double(int)>& iconProgress)
{
    const QRectF& inner = frame.inner;
    const bool rtl = frame.rtl;
    const QList<QIcon>& icons = apps.icons;
    const double top = inner.top() + (headerHeight - apps.height) / 2;
    painter.setFont(apps.captionFont);
    painter.setPen(ink(0.62));
    // The box is given as for left to right, at the right edge, and lead moves it to the left edge
    // when the card reads from the right.
    painter.drawText(
        frame.lead(QRectF(inner.right() - apps.width, top, apps.width, QFontMetricsF(apps.captionFont).height())),
        frame.trailing() | Qt::AlignVCenter, apps.caption);
    // paint works out the same row width, and the same 8 points under the caption, when it
    // measures the block; the two must change together.
    const double row = icons.size() * iconSide + (icons.size() - 1) * 12;
    // The most used app first, in reading order.
    double x = rtl ? inner.left() + row - iconSide : inner.right() - row;
    const double y = top + QFontMetricsF(apps.captionFont).height() + 8;
    for (int i = 0; i < icons.size(); ++i) {
        // Without a progress function the icons are drawn in place.
        const double p = iconProgress ? iconProgress(i) : 1.0;
        painter.save();
        // Opacity is held between 0 and 1 but the scale below is not, so a progress above 1 draws
        // the icon larger than its final size.
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        // Grows from 0.6 about its bottom centre.
        const double scale = 0.6 + 0.4 * p;
        // The origin moves to the icon's bottom centre before scaling, so its foot stays still. At
        // p = 0.5 the scale is 0.8 and the icon stands 51.2 points high on the same base.
        painter.translate(x + iconSide / 2, y + iconSide);
        painter.scale(scale, scale);
        const QRectF box(-iconSide / 2, -iconSide, iconSide, iconSide);
        KitPaint::shadow(painter, KitPaint::rounded(box, 14), rgba8(0, 0, 0, 0.18), 6, QPointF(0, 3));
        icons.at(i).paint(&painter, box.toRect());
        painter.restore();
        // Right to left, the first icon sits at the right end of the row and the next ones step
        // leftwards.
        x += rtl ? -(iconSide + 12) : iconSide + 12;
    }
}

// The figures, three to a row, sharing the room given.
void paintFigures(
    QPainter& painter, const CardFrame& frame, const QList<HighlightsData::Voce>& voci, const QRectF& grid)
{
    // Rounds up: four figures give (4 + 2) / 3 = 2 rows.
    const int rows = int((voci.size() + 2) / 3);
    if (rows <= 0 || grid.height() <= 0)
        return;
    // Three cells share the width less two gaps: a grid 576 wide gives (576 - 24) / 3 = 184 each.
    const double cellW = (grid.width() - 2 * gridSpacing) / 3;
    const double cellH = (grid.height() - (rows - 1) * gridSpacing) / rows;
    const QFont labelFont = KitPaint::systemFont(13);
    for (int i = 0; i < voci.size(); ++i) {
        // Index 4 lands in the second row, middle column; lead then mirrors the columns, so
        // reading order holds in both directions.
        const QRectF cell = frame.lead(QRectF(
            grid.left() + (i % 3) * (cellW + gridSpacing), grid.top() + (i / 3) * (cellH + gridSpacing), cellW, cellH));
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba8(255, 255, 255, 0.55));
        painter.drawPath(KitPaint::rounded(cell, 14));
        const QRectF content = cell.adjusted(16, 16, -16, -16);
        // The size is fitted figure by figure, so a long number shrinks without changing its
        // neighbours.
        const QFont valueFont = valueFontFitting(voci.at(i).valore, content.width());
        const double valueH = QFontMetricsF(valueFont).height();
        const QRectF labelBox = QFontMetricsF(labelFont).boundingRect(
            QRectF(0, 0, content.width(), 2 * QFontMetricsF(labelFont).height()), Qt::TextWordWrap,
            voci.at(i).etichetta);
        // The measured box can grow past the rectangle it was given, so the label is held to two
        // lines here.
        const double labelH = std::min(labelBox.height(), 2 * QFontMetricsF(labelFont).height());
        // Value, a gap of 2 and label are centred as one block; the lower bound of 0 keeps a block
        // too tall for the cell from starting above its content.
        const double top = content.top() + std::max(0.0, (content.height() - valueH - 2 - labelH) / 2);
        painter.setFont(valueFont);
        painter.setPen(ink());
        painter.drawText(QRectF(content.left(), top, content.width(), valueH), frame.leading() | Qt::AlignVCenter,
            voci.at(i).valore);
        painter.setFont(labelFont);
        painter.setPen(ink(0.62));
        painter.drawText(QRectF(content.left(), top + valueH + 2, content.width(), labelH),
            frame.leading() | Qt::AlignTop | Qt::TextWordWrap, voci.at(i).etichetta);
    }
}
} // namespace

void HighlightsCardView::paint(QPainter& painter, const HighlightsData& data, HighlightsCardColor colour,
    const std::optional<QString>& lang, const std::function<double(int)>& iconProgress)
{
    // Paired with the restore at the end, so the clip and render hints do not stay on the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card(0, 0, cardWidth, cardHeight);
    // The clip comes before the background, which would otherwise fill the corners.
    painter.setClipPath(KitPaint::rounded(card, 22));
    paintBackground(painter, card, colour);

    // Without a language given, the program's current one decides the direction.
    const CardFrame frame { card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding),
        isRightToLeftLanguage(lang.value_or(L10nState::shared().lang())) };
    const QRectF& inner = frame.inner;
    // Header: the apps block on the trailing side, the headline in the room left.
    AppsBlock apps { appIcons(data), KitPaint::systemFont(12),
        translate(QStringLiteral("Hai dettato di più in queste app"), QStringLiteral("You dictated most in these apps"),
            lang) };
    if (!apps.icons.isEmpty()) {
        const double row = apps.icons.size() * iconSide + (apps.icons.size() - 1) * 12;
        apps.width = std::max(row, QFontMetricsF(apps.captionFont).horizontalAdvance(apps.caption));
        apps.height = QFontMetricsF(apps.captionFont).height() + 8 + iconSide;
    }
    const double headerHeight = paintHeadline(painter, frame, apps, lang);
    if (!apps.icons.isEmpty())
        paintApps(painter, frame, apps, headerHeight, iconProgress);

    // Footer.
    const QFont footerFont = KitPaint::systemFont(12, QFont::Medium);
    // Measured before the figures are laid out, as they get the rest less 18 points above and
    // below: with a header of 100 and a footer of 16, 336 - 100 - 16 - 36 = 184.
    const double footerHeight = QFontMetricsF(footerFont).height();
    painter.setFont(footerFont);
    painter.setPen(ink(0.7));
    painter.drawText(QRectF(inner.left(), inner.bottom() - footerHeight, inner.width(), footerHeight),
        frame.leading() | Qt::AlignVCenter, webAddress());

    // The figures share the room between header and footer.
    paintFigures(painter, frame, data.voci(lang),
        QRectF(inner.left(), inner.top() + headerHeight + 18, inner.width(),
            inner.height() - headerHeight - footerHeight - 36));
    painter.restore();
}

void HighlightsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.scale(m_scale, m_scale);
    paint(painter, m_data, m_colour, m_lang, [this](int i) { return iconProgress(i); });
}
