/*
 * Draws and measures one sidebar row, and runs its action on a click or a press. The kind chosen
 * at construction decides the rest: a section row has a fixed height and a selected state, a
 * footer row wraps its title and takes its height from its width. Measuring and painting must
 * agree, so heightForWidth and paintEvent wrap with the same helper and font, and titleRect leaves
 * the same text width that heightForWidth computes. Left and right are swapped by hand for
 * right-to-left layouts.
 */
#include "mainwindow/SidebarRow.h"

#include "uikit/MainSymbols.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SidebarRow::SidebarRow(Kind kind, QString symbol, QString title, QWidget* parent)
    : KitControl(kind == Kind::section ? QAccessible::PageTab : QAccessible::Button, parent)
    , m_kind(kind)
    , m_symbol(std::move(symbol))
    , m_title(std::move(title))
{
    // A footer title wraps: its height follows its width, and a fixed policy would hold it to one line's.
    QSizePolicy policy(QSizePolicy::Preferred, kind == Kind::footer ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(kind == Kind::footer);
    setSizePolicy(policy);
    if (kind == Kind::section)
        setArrows(Arrows::vertical);
}

QFont SidebarRow::titleFont() const
{
    const bool semibold = m_kind == Kind::section && m_selected;
    return KitPaint::systemFont(14, semibold ? QFont::DemiBold : QFont::Medium);
}

// The title is stored before the announcement because ownText() returns it.
void SidebarRow::setTitle(const QString& title)
{
    m_title = title;
    updateGeometry();
    update();
    announceName();
}

// The early return keeps a repeated call from announcing a change that did not happen.
void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
    QAccessible::State changed;
    changed.selected = true;
    announceState(changed);
}

void SidebarRow::addAccessibleState(QAccessible::State& state) const
{
    if (m_kind != Kind::section)
        return;
    state.selectable = true;
    state.selected = m_selected;
}

void SidebarRow::click()
{
    if (m_action)
        m_action();
}

QSize SidebarRow::sizeHint() const
{
    // A section title is never truncated: the row asks for its whole semibold width.
    const QFontMetricsF metrics(KitPaint::systemFont(14, QFont::DemiBold));
    // The fixed part is 2 * 12 + 20 + 12 = 56, so a title 70.3 wide asks for 126.3, rounded up to
    // 127. The height takes at least 15, the size the symbol is drawn at. Measuring in semibold
    // whatever the state keeps the width the same when the selection moves.
    const double width = 2 * paddingX + symbolFrame + spacing + metrics.horizontalAdvance(m_title);
    const double height = 2 * paddingY + std::max(metrics.height(), 15.0);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize SidebarRow::minimumSizeHint() const
{
    if (m_kind == Kind::section)
        return sizeHint();
    // A footer row may shrink to the 56 points around its title, as the title can wrap.
    return QSize(int(2 * paddingX + symbolFrame + spacing), sizeHint().height());
}

int SidebarRow::heightForWidth(int width) const
{
    // A row 200 wide leaves 200 - 24 - 20 - 12 = 144 for the text. The floor of 1 keeps the
    // wrapping width positive in a very narrow row.
    const double textWidth = std::max(1.0, width - 2 * paddingX - symbolFrame - spacing);
    // The same lines the painting draws: a measure that rounds differently would fit one line where two are drawn.
    const QString lines = KitPaint::wrappedLines(m_title, titleFont(), textWidth).join(QLatin1Char('\n'));
    const QFontMetricsF metrics(titleFont());
    // The huge rectangle and the zero flags leave the joined line breaks as the only breaks, so
    // nothing is wrapped a second time. The larger of the two heights below keeps one line's room
    // for an empty title.
    const QRectF bound = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, lines);
    return int(std::ceil(2 * paddingY + std::max(bound.height(), metrics.height())));
}

// In a row 200 wide the title spans 44 to 188, or 12 to 156 when mirrored; the symbol takes the
// other end.
QRectF SidebarRow::titleRect(double width, double height) const
{
    const double start = paddingX + symbolFrame + spacing;
    const double textWidth = std::max(0.0, width - start - paddingX);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return QRectF(rtl ? paddingX : start, paddingY, textWidth, height - 2 * paddingY);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel border wholly inside the row, where it is not
    // clipped.
    if (m_kind == Kind::section && m_selected)
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius),
            theme.surface(), theme.divider(), 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double symbolCentreX = rtl ? width() - paddingX - symbolFrame / 2 : paddingX + symbolFrame / 2;
    MainSymbols::draw(painter, m_symbol, QPointF(symbolCentreX, height() / 2.0), 15, theme.text(), 0.45);
    painter.setFont(titleFont());
    painter.setPen(theme.text());
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QRectF box = titleRect(width(), height());
    painter.drawText(box, align,
        m_kind == Kind::footer ? KitPaint::wrappedLines(m_title, titleFont(), box.width()).join(QLatin1Char('\n'))
                               : m_title);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), cornerRadius));
}

// Qt sends the release to the widget that took the press, so dragging off the row before letting
// go cancels the click.
void SidebarRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}
