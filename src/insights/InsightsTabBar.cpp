/*
 * Draws two tab titles over a hairline and reports a choice by its id. tabRect() is the one source
 * of geometry: painting, clicks and the key items all use it, so they agree on where a tab is. A
 * click or a key only calls m_onSelect; the bold title and the underline follow once the owner
 * answers with setSelected().
 */
#include "insights/InsightsTabBar.h"

#include "core/Localization.h"
#include "uikit/KitItemKey.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

struct Tab {
    QString id;
    QString title;
};

// Built anew on each call, so a repaint after a language change draws the new titles. The order
// here is also the order of m_keys.
std::array<Tab, 2> tabs()
{
    return { Tab { QStringLiteral("usage"), translate(QStringLiteral("Il tuo uso"), QStringLiteral("Your usage")) },
        Tab { QStringLiteral("voice"), translate(QStringLiteral("La tua voce"), QStringLiteral("Your voice")) } };
}

QFont tabFont(bool selected)
{
    return KitPaint::systemFont(15, selected ? QFont::DemiBold : QFont::Normal);
}

constexpr double underline = 2;
constexpr double labelGap = 8;
constexpr double tabSpacing = 26;

} // namespace

InsightsTabBar::InsightsTabBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    KitItemKey::keep(
        m_keys, qsizetype(tabs().size()), QAccessible::PageTab, KitControl::Arrows::horizontal, this, [this](int index) {
            if (m_onSelect)
                m_onSelect(tabs()[size_t(index)].id);
        });
    placeKeys();
}

void InsightsTabBar::placeKeys()
{
    const auto all = tabs();
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const Tab& tab = all[size_t(i)];
        // toAlignedRect() rounds outwards, so the key item covers the whole of a tab with a
        // fractional width.
        m_keys[i]->setItem({ tab.title, m_selected == tab.id, 4 });
        m_keys[i]->setGeometry(tabRect(tab.id).toAlignedRect());
    }
}

void InsightsTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeKeys();
}

void InsightsTabBar::setSelected(const QString& id)
{
    const bool moved = id != m_selected;
    m_selected = id;
    update();
    if (moved)
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            m_keys[i]->selectionChanged(tabs()[size_t(i)].id == m_selected);
}

// Widths are taken in the bold font for both tabs, so a selection never shifts them. With widths
// 70 and 80 the tabs start at 0 and 96; in a right-to-left bar 400 wide, at 330 and 224. An
// unknown id gives an empty area, which no click can hit.
QRectF InsightsTabBar::tabRect(const QString& id) const
{
    // Tabs start at the leading edge: the right one in a right-to-left language.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (const Tab& tab : tabs()) {
        const double w = KitPaint::inkWidth(tabFont(true), tab.title);
        if (tab.id == id)
            return { rtl ? width() - x - w : x, 0, w, double(height()) };
        x += w + tabSpacing;
    }
    return {};
}

double InsightsTabBar::textHeight()
{
    double height = 0;
    for (const Tab& tab : tabs())
        height = std::max(height, KitPaint::lineHeight(tabFont(true), tab.title));
    return height;
}

QSize InsightsTabBar::sizeHint() const
{
    // Rounded up so that the underline is not cut: a text height of 18.4 gives 28.4, so 29.
    return { 400, int(std::ceil(textHeight() + labelGap + underline)) };
}

void InsightsTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The hairline goes first, so that the underline is painted over it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), theme.divider());
    const double textHeight = InsightsTabBar::textHeight();
    for (const Tab& tab : tabs()) {
        const bool selected = tab.id == m_selected;
        const QRectF box = tabRect(tab.id);
        painter.setFont(tabFont(selected));
        painter.setPen(selected ? theme.text() : theme.textAt(0.64));
        painter.drawText(
            QRectF(box.left(), 0, box.width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter, tab.title);
        if (selected)
            painter.fillRect(QRectF(box.left(), textHeight + labelGap, box.width(), underline), theme.text());
    }
}

// The gap between the tabs belongs to neither, so a click there selects nothing.
void InsightsTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    for (const Tab& tab : tabs()) {
        if (tabRect(tab.id).contains(event->position()) && m_onSelect) {
            m_onSelect(tab.id);
            return;
        }
    }
}
