/*
 * Draws a card of action rows and turns mouse and key events into a highlight or a pick.
 * Rectangles and colours come from look(), worked out afresh from the items, the theme and
 * m_hovered, so painting, hit testing and the accessible rows agree. Mouse and keyboard share one
 * highlight, which setHovered changes, and a pick hands the item to m_pick. Unless m_appeared is
 * set, showEvent starts the ticker, which requests repaints until paintEvent finds the spring
 * settled and stops it.
 */
#include "uikit/QVActionMenuView.h"

#include "uikit/Easing.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPaintedRows.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Used both to measure the titles in look() and to draw them; two different fonts would make the
// card misfit its text.
QFont rowFont()
{
    return KitPaint::systemFont(13, QFont::Medium);
}
constexpr double entranceResponse = 0.22;
constexpr double entranceDamping = 0.82;
} // namespace

QVActionMenuView::QVActionMenuView(QList<QVActionMenuItem> items, std::function<void(const QVActionMenuItem&)> pick,
    bool appeared, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_pick(std::move(pick))
    , m_appeared(appeared)
    , m_ticker(Clock::system(), scheduler, [this](std::chrono::milliseconds) { update(); })
{
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    KitPaintedRows::describe(this, QAccessible::PopupMenu, QAccessible::MenuItem, *this);
}

int QVActionMenuView::paintedRowCount() const
{
    return int(m_items.size());
}

QString QVActionMenuView::paintedRowName(int index) const
{
    return m_items[index].title;
}

QRect QVActionMenuView::paintedRowRect(int index) const
{
    const ActionMenuLook l = look();
    return index < l.rows.size() ? l.rows[index].rect.toAlignedRect() : QRect();
}

bool QVActionMenuView::paintedRowEnabled(int index) const
{
    return !m_items[index].disabled;
}

int QVActionMenuView::highlightedPaintedRow() const
{
    // An empty m_hovered equals no id, so without a highlight the result is -1.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_hovered == m_items[i].id)
            return i;
    return -1;
}

ActionMenuLook QVActionMenuView::look() const
{
    const QFontMetricsF metrics(rowFont());
    QList<double> widths;
    for (const auto& item : m_items)
        widths.append(metrics.horizontalAdvance(item.title));
    return ActionMenuLook::make(QVTheme(QVTheme::schemeOf(this)), m_items, widths, m_hovered);
}

void QVActionMenuView::setHovered(std::optional<QUuid> id)
{
    // Compared before the assignment, so only a move onto another row is announced; clearing the
    // highlight or setting the same id again is silent.
    const bool moved = id != m_hovered;
    m_hovered = id;
    update();
    if (moved && id)
        KitPaintedRows::announceHighlight(this);
}

QSize QVActionMenuView::sizeHint() const
{
    return look().size.toSize();
}

void QVActionMenuView::showEvent(QShowEvent*)
{
    if (!m_appeared)
        m_ticker.start();
}

void QVActionMenuView::paintEvent(QPaintEvent*)
{
    const ActionMenuLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_ticker.isRunning()) {
        const double t = m_ticker.elapsed().count() / 1000.0;
        const double p = Easing::spring(t, entranceResponse, entranceDamping);
        // This frame still uses the spring's value; later paints skip the block and draw the card
        // at full size and opacity.
        if (t >= Easing::springSettleTime(entranceResponse, entranceDamping))
            m_ticker.stop();
        const double scale = Easing::lerp(0.96, 1.0, p);
        // A spring with damping below 1 can pass its target, and opacity has to stay within 0 and
        // 1.
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        // Scales about the card's top right corner, which stays put: at 0.96 a point 100 to its
        // left is drawn 96 to its left.
        painter.translate(l.card.topRight());
        painter.scale(scale, scale);
        painter.translate(-l.card.topRight());
    }
    const QPainterPath card = KitPaint::rounded(l.card, ActionMenuLook::radius);
    KitPaint::shadow(painter, card, l.shadow, 7, QPointF(0, 6));
    KitPaint::fillAndStroke(painter, card, l.fill, l.border, 1);
    painter.setFont(rowFont());
    for (int i = 0; i < l.rows.size(); ++i) {
        const auto& row = l.rows[i];
        if (row.separator)
            painter.fillRect(*row.separator, l.border);
        if (row.highlight.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(row.highlight);
            painter.drawPath(KitPaint::rounded(row.rect, ActionMenuLook::rowRadius));
        }
        const QPointF iconCentre(row.rect.left() + 10 + 9, row.rect.center().y());
        KitPaint::symbol(painter, m_items[i].icon, iconCentre, 13, row.icon, 0.5);
        painter.setPen(row.title);
        // The title starts 38 from the row's left edge and ends 14 before its right one: a row 200
        // wide leaves it 148.
        painter.drawText(
            QRectF(row.rect.left() + 10 + 18 + 10, row.rect.top(), row.rect.width() - 52, row.rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_items[i].title);
    }
}

void QVActionMenuView::mouseMoveEvent(QMouseEvent* event)
{
    const auto index = look().rowAt(event->position());
    const std::optional<QUuid> id = index ? std::optional(m_items[*index].id) : std::nullopt;
    // Leaving a row clears the hover only if it still belongs to that row.
    if (id != m_hovered)
        setHovered(id);
}

void QVActionMenuView::leaveEvent(QEvent*)
{
    setHovered(std::nullopt);
}

void QVActionMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto index = look().rowAt(event->position());
    if (!index || m_items[*index].disabled || !m_pick)
        return;
    m_pick(m_items[*index]);
}

void QVActionMenuView::keyPressEvent(QKeyEvent* event)
{
    int current = -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_hovered == m_items[i].id)
            current = i;
    // A step key is accepted even when stepRow returns a negative row, so it does not travel on;
    // the highlight then stays where it is.
    if (const int step = KitFocus::listStep(event)) {
        const int next
            = KitFocus::stepRow(current, int(m_items.size()), step, [this](int i) { return !m_items[i].disabled; });
        if (next >= 0)
            setHovered(m_items[next].id);
        event->accept();
        return;
    }
    // setHovered takes any id, so the highlighted row may be disabled and is checked before the
    // pick.
    if (KitFocus::isActivation(event) && current >= 0 && !m_items[current].disabled && m_pick) {
        event->accept();
        m_pick(m_items[current]);
        return;
    }
    event->ignore();
}
