/*
 * Paints the page title and a share button by hand in one widget, with a KitItemKey child laid
 * over the button for keyboard and accessibility use. shareButtonRect is the single source of the
 * button's place: painting, hit testing, the tooltip and the key all read it. Mouse clicks and the
 * key's activation both end in pressShare, which runs the stored callback. Whatever moves or
 * resizes the button must be followed by placeKey, or the key stays behind at the old spot.
 */
#include "insights/InsightsHeader.h"

#include "core/Localization.h"
#include "insights/InsightsPaint.h"
#include "uikit/ButtonLook.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitItemKey.h"
#include "uikit/KitPaint.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Measured, painted and handed to the key from this one constant, so the button's width always
// fits the text drawn in it.
const QString highlightsLabel = QStringLiteral("Highlights");

QFont buttonFont()
{
    return KitPaint::systemFont(13, QFont::Medium);
}
} // namespace

InsightsHeader::InsightsHeader(bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_embedded(embedded)
    , m_shareKey(new KitItemKey(QAccessible::Button, KitControl::Arrows::none, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_shareKey, &KitItemKey::activated, this, &InsightsHeader::pressShare);
    placeKey();
}

// Has to run again whenever shareButtonRect may change: it is called at construction, on resize,
// and on a change of style or layout direction. The fractional rectangle is widened to whole
// pixels, so the key covers the entire painted button.
void InsightsHeader::placeKey()
{
    const ButtonLook look = ButtonLook::soft(QVTheme(QVTheme::schemeOf(this)), false, {});
    m_shareKey->setGeometry(shareButtonRect().toAlignedRect());
    m_shareKey->setItem({ highlightsLabel, std::nullopt, look.radius });
    m_shareKey->setAccessibleDescription(
        translate(QStringLiteral("Condividi le tue statistiche"), QStringLiteral("Share your stats")));
}

void InsightsHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button hugs the trailing edge, so in a left-to-right layout a new width moves it.
    placeKey();
}

QFont InsightsHeader::titleFont() const
{
    // Embedded in the main window the page titles use the display face; the window keeps the system serif.
    const QFont font = m_embedded ? displayTitleFont(30) : InsightsPaint::systemSerif(30);
    return InsightsPaint::withTracking(font, -0.5);
}

QRectF InsightsHeader::shareButtonRect() const
{
    const ButtonLook look = ButtonLook::soft(QVTheme(QVTheme::schemeOf(this)), false, {});
    // 12 is the symbol's size and 6 the gap before the label. paintEvent repeats their sum as 18
    // and centres the symbol 6 in from the padding, so these numbers must change together.
    const double w = look.padding.left() + 12 + 6 + QFontMetricsF(buttonFont()).horizontalAdvance(highlightsLabel)
        + look.padding.right();
    const double h = look.padding.top() + QFontMetricsF(buttonFont()).height() + look.padding.bottom();
    // On the trailing side: the left one, right to left.
    return { layoutDirection() == Qt::RightToLeft ? 0.0 : width() - w, (height() - h) / 2, w, h };
}

QSize InsightsHeader::sizeHint() const
{
    return { 600, int(std::ceil(QFontMetricsF(titleFont()).height())) + 4 };
}

QSize InsightsHeader::minimumSizeHint() const
{
    const double title = QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("Insights"));
    // 16 is the smallest gap kept between title and button.
    return { int(std::ceil(title + 16 + shareButtonRect().width())), sizeHint().height() };
}

void InsightsHeader::pressShare()
{
    // An empty std::function throws when called, so without a callback the press does nothing.
    if (m_onShare)
        m_onShare();
}

void InsightsHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The title on the leading side: the painter's direction turns its leading alignment to the right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.setLayoutDirection(layoutDirection());
    painter.setFont(titleFont());
    painter.setPen(theme.text());
    painter.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Insights"));

    // The painted look follows m_pressed, while shareButtonRect measures with the unpressed look,
    // so the button's outline stays put during a press.
    const ButtonLook look = ButtonLook::soft(theme, false, { m_pressed, true });
    const QRectF button = shareButtonRect();
    painter.setOpacity(look.opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawPath(KitPaint::rounded(button, look.radius));
    // The symbol before the label, from the button's leading edge.
    const QRectF inner = button.adjusted(look.padding.left(), 0, -look.padding.right(), 0);
    const double symbolX = rtl ? inner.right() - 6 : inner.left() + 6;
    KitPaint::symbol(
        painter, QStringLiteral("square.and.arrow.up"), QPointF(symbolX, button.center().y()), 12, look.label, 0.6);
    painter.setFont(buttonFont());
    painter.setPen(look.label);
    // The symbol and gap are cut from the leading side only: the right edge in a right-to-left
    // layout, the left edge otherwise. AlignLeft below then follows the painter's direction, as it
    // does for the title.
    const QRectF label = rtl ? button.adjusted(0, 0, -(look.padding.right() + 18), 0)
                             : button.adjusted(look.padding.left() + 18, 0, 0, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, highlightsLabel);
}

void InsightsHeader::mousePressEvent(QMouseEvent* event)
{
    // A press that starts outside the button leaves the flag false, so dragging onto the button
    // and releasing there does not share.
    m_pressed = shareButtonRect().contains(event->position());
    update();
}

void InsightsHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const bool inside = m_pressed && shareButtonRect().contains(event->position());
    // The pressed state is cleared before the callback runs, and releasing outside the button
    // cancels the click.
    m_pressed = false;
    update();
    if (inside)
        pressShare();
}

bool InsightsHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The key over the button lets the pointer through: its tip is the header's.
        if (shareButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(),
                translate(QStringLiteral("Condividi le tue statistiche"), QStringLiteral("Share your stats")), this);
        else
            QToolTip::hideText();
        // The tooltip event is fully handled here, both over the button and beside it, so the base
        // class does not see it.
        return true;
    }
    // No return here: QWidget still has to process these changes itself.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        placeKey();
    return QWidget::event(event);
}
