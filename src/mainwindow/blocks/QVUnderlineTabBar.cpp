/*
 * Draws a row of text tabs whose colour, weight and underline fade from one selection to the next.
 * The bound id is the source of the selection, and m_shown is the tab last drawn as selected. A
 * tap writes the binding, then selectionChanged reads it back and starts the ticker, whose
 * progress reaches the painting through emphasis. Layout, hit testing and the size hint share
 * tabRects, so they agree. Nothing here watches the binding: code that changes the bound value
 * elsewhere has to call selectionChanged.
 */
#include "mainwindow/blocks/QVUnderlineTabBar.h"

#include "uikit/Easing.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
QFont tabTitleFont(bool selected)
{
    return KitPaint::systemFont(15, selected ? QFont::DemiBold : QFont::Normal);
}
QFont tabBetaFont()
{
    return KitPaint::systemFont(11, QFont::DemiBold);
}
// The text is centred in this size, so the extra 16 and 4 leave 8 at each side and 2 above and
// below.
QSizeF tabBetaSize()
{
    const QFontMetricsF metrics(tabBetaFont());
    return { metrics.horizontalAdvance(QStringLiteral("Beta")) + 16, metrics.height() + 4 };
}
double tabLabelHeight()
{
    return std::max(QFontMetricsF(tabTitleFont(true)).height(), tabBetaSize().height());
}
double tabLabelWidth(const QVUnderlineTab& tab)
{
    // The semibold width for every state, so a tab keeps its place when the selection moves.
    double width = QFontMetricsF(tabTitleFont(true)).horizontalAdvance(tab.title);
    // This gap of 8 is the one paintEvent leaves before the capsule; change both together or the
    // badge leaves its box.
    if (tab.beta)
        width += 8 + tabBetaSize().width();
    return width;
}
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

QVUnderlineTabBar::QVUnderlineTabBar(QList<QVUnderlineTab> tabs, Binding selection, QWidget* parent)
    : QVUnderlineTabBar(std::move(tabs), std::move(selection), Clock::system(), Scheduler::main(), parent)
{
}

QVUnderlineTabBar::QVUnderlineTabBar(
    QList<QVUnderlineTab> tabs, Binding selection, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs))
    , m_selection(std::move(selection))
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds elapsed) {
        m_progress = Easing::easeOut(elapsed.count() / 1000.0, fade.count() / 1000.0);
        // The last tick pins the progress to exactly 1, so the outgoing tab ends at exactly 0 and
        // loses its underline, and the ticker stops asking for repaints.
        if (elapsed >= fade) {
            m_progress = 1;
            m_ticker.stop();
        }
        update();
    })
{
    // The first selection is taken over without starting a fade.
    m_shown = effectiveSelection(m_tabs, m_selection.get ? m_selection.get() : QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An id that matches no tab falls back to the first one: with tabs a and b, a bound "x" gives "a".
// With no tabs the result is empty.
QString QVUnderlineTabBar::effectiveSelection(const QList<QVUnderlineTab>& tabs, const QString& bound)
{
    for (const auto& tab : tabs) {
        if (tab.id == bound)
            return bound;
    }
    return tabs.isEmpty() ? QString() : tabs.first().id;
}

QList<QRectF> QVUnderlineTabBar::tabRects() const
{
    QList<QRectF> rects;
    double x = 0;
    const double height = tabLabelHeight() + labelGap;
    for (const auto& tab : m_tabs) {
        const double width = tabLabelWidth(tab);
        rects.append(QRectF(x, 0, width, height));
        x += width + spacing;
    }
    return rects;
}

QSize QVUnderlineTabBar::sizeHint() const
{
    const QList<QRectF> rects = tabRects();
    // The right edge of the last rectangle leaves out the spacing that the loop adds after it.
    const double width = rects.isEmpty() ? 0 : rects.last().right();
    return QSize(int(std::ceil(width)), int(std::ceil(tabLabelHeight() + labelGap)));
}

void QVUnderlineTabBar::tapTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Tapping the selected tab writes the same id again.
    if (m_selection.set)
        m_selection.set(m_tabs.at(index).id);
    // The binding is read back rather than assumed, so a setter that keeps the old id leaves the
    // selection where it was.
    selectionChanged();
}

void QVUnderlineTabBar::selectionChanged()
{
    const QString next = effectiveSelection(m_tabs, m_selection.get ? m_selection.get() : QString());
    // Tapping the selected tab again ends here and doesn't restart its fade.
    if (next == m_shown)
        return;
    // The outgoing tab has to be saved before m_shown is overwritten. A change in mid-fade starts
    // again from 0 with the tab just shown as the outgoing one.
    m_previous = m_shown;
    m_shown = next;
    m_progress = 0;
    m_ticker.start();
    update();
}

// The two tabs of a fade add up to 1: at a progress of 0.25 the incoming tab has 0.25 and the
// outgoing one 0.75. The shown tab is tested first, so it wins if both ids are equal.
double QVUnderlineTabBar::emphasis(int index) const
{
    const QString& id = m_tabs.at(index).id;
    if (id == m_shown)
        return m_progress;
    if (id == m_previous)
        return 1 - m_progress;
    return 0;
}

void QVUnderlineTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QRectF> rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        // A release in the spacing between two tabs hits no rectangle and does nothing.
        if (rects.at(i).contains(event->position())) {
            tapTab(i);
            return;
        }
    }
}

void QVUnderlineTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    const QList<QRectF> rects = tabRects();
    const double lineHeight = tabLabelHeight();
    for (int i = 0; i < m_tabs.size(); ++i) {
        const auto& tab = m_tabs.at(i);
        const QRectF box = rects.at(i);
        const double e = emphasis(i);
        // The weight can't be blended as the colour is, so it switches halfway through the fade.
        const bool bold = e >= 0.5;
        painter.setFont(tabTitleFont(bold));
        painter.setPen(mix(theme.textAt(0.64), theme.text(), e));
        const QFontMetricsF metrics(tabTitleFont(bold));
        const double titleWidth = metrics.horizontalAdvance(tab.title);
        painter.drawText(
            QRectF(box.left(), 0, titleWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, tab.title);
        if (tab.beta) {
            const QSizeF size = tabBetaSize();
            // The capsule follows the title as drawn now, while the box reserves the semibold
            // width, so the badge shifts slightly when the weight changes but stays inside the
            // box.
            const QRectF capsule(
                box.left() + titleWidth + 8, (lineHeight - size.height()) / 2, size.width(), size.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.violetWash());
            painter.drawPath(KitPaint::capsule(capsule));
            painter.setPen(theme.violet());
            painter.setFont(tabBetaFont());
            painter.drawText(capsule, Qt::AlignCenter, QStringLiteral("Beta"));
        }
        if (e > 0)
            painter.fillRect(
                QRectF(box.left(), box.bottom() - 2, box.width(), 2), KitPaint::withOpacity(theme.text(), e));
    }
    // The hairline over the underlines' lower half.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), theme.divider());
}
