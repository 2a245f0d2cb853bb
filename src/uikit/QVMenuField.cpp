/*
 * Draws a drop-down field and the list it opens, and keeps the selection, the highlighted row and
 * the popover in step. The state lives in the field; the list reads it back through look(),
 * keyRow() and the qvOptionLabels property when it paints, so a change needs only an update(). A
 * click or an activation key in the list ends in pick(), which stores the value, closes the
 * popover and then emits picked. setOpen() creates the popover and lets it go, and a null m_list
 * is what closed means.
 */
#include "uikit/QVMenuField.h"

#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPaintedRows.h"
#include "uikit/KitPopover.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr double rowHeightPadding = 7;
constexpr double listPadding = MenuFieldLook::listPadding;
constexpr double listRowSpacing = 1;

// The open list, the content of the field's popover: one row per option, a check at the selected ones.
class MenuFieldList final : public QWidget, private KitPaintedRows::Source {
public:
    explicit MenuFieldList(QVMenuField* field)
        : m_field(field)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The rows are painted, not widgets, so the list passes itself as the source that
        // describes them to screen readers.
        KitPaintedRows::describe(this, QAccessible::List, QAccessible::ListItem, *this);
    }

    // Rows are placed by index alone, with a gap after each: at a row height of 30, row 2 starts
    // 62 below the padding. rowAt() undoes this sum, so change both together.
    QRectF rowRect(int i) const
    {
        const int h = rowHeight();
        return QRectF(listPadding, listPadding + i * (h + listRowSpacing), width() - 2 * listPadding, h);
    }

    int rowHeight() const
    {
        return int(std::ceil(QFontMetricsF(KitPaint::systemFont(13)).height() + 2 * rowHeightPadding));
    }

    QSize sizeHint() const override
    {
        const int rows = int(m_field->look().checked.size());
        const QFontMetricsF metrics(KitPaint::systemFont(13));
        QList<double> widths;
        for (const QString& label : m_field->property("qvOptionLabels").toStringList())
            widths.append(metrics.horizontalAdvance(label));
        // Gaps lie only between rows: three rows of 30 take 92 plus the padding. The max keeps an
        // empty list from counting a gap of -1.
        return QSize(int(std::ceil(MenuFieldLook::listWidth(widths))),
            int(2 * listPadding + rows * rowHeight() + std::max(0, rows - 1) * listRowSpacing));
    }

    // Only the y position counts. A gap belongs to the row above it: with rows of 30, a point 30.5
    // below the padding gives 30.5 / 31, so row 0. The top padding needs its own test, as a small
    // negative quotient would truncate to 0 as well.
    int rowAt(QPointF p) const
    {
        const int index = int((p.y() - listPadding) / (rowHeight() + listRowSpacing));
        return p.y() < listPadding || index >= m_field->look().checked.size() ? -1 : index;
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override
    {
        if (const int step = KitFocus::listStep(event)) {
            m_field->setKeyRow(
                KitFocus::stepRow(m_field->keyRow(), m_field->optionCount(), step, [](int) { return true; }));
            event->accept();
            return;
        }
        if (KitFocus::isActivation(event) && m_field->keyRow() >= 0) {
            event->accept();
            m_field->pick(m_field->keyRow());
            return;
        }
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const int index = rowAt(event->position());
        if (index >= 0)
            m_field->pick(index);
    }

private:
    int paintedRowCount() const override { return int(m_field->optionCount()); }
    QString paintedRowName(int index) const override
    {
        return m_field->property("qvOptionLabels").toStringList().value(index);
    }
    QRect paintedRowRect(int index) const override { return rowRect(index).toAlignedRect(); }
    std::optional<bool> paintedRowChecked(int index) const override { return m_field->look().checked.value(index); }
    int highlightedPaintedRow() const override { return m_field->keyRow(); }

    QVMenuField* m_field;
};
} // namespace

QVMenuField::QVMenuField(MenuFieldLook::Options options, QVariant selection, QWidget* parent)
    : KitControl(QAccessible::ComboBox, parent)
    , m_options(std::move(options))
    , m_selection(std::move(selection))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QVMenuField::~QVMenuField()
{
    delete m_list.data(); // a floating window of its own, not a child
}

MenuFieldLook QVMenuField::look() const
{
    return MenuFieldLook::make(QVTheme(QVTheme::schemeOf(this)), m_options, m_selection);
}

// Changes the value without emitting picked, which is left to pick() and the arrow keys. The
// geometry is refreshed since the width follows the label, and only a real change is announced.
void QVMenuField::setSelection(const QVariant& value)
{
    const bool changed = value != m_selection;
    m_selection = value;
    updateGeometry();
    update();
    if (m_list)
        m_list->update();
    if (changed)
        announceValue();
}

// The row is stored even while closed, but only a move within an open list is announced.
void QVMenuField::setKeyRow(int row)
{
    const bool moved = row != m_keyRow;
    m_keyRow = row;
    if (!m_list)
        return;
    m_list->update();
    if (auto* list = static_cast<KitPopover*>(m_list.data())->content(); moved && list)
        KitPaintedRows::announceHighlight(list);
}

void QVMenuField::addAccessibleState(QAccessible::State& state) const
{
    state.expandable = true;
    state.expanded = isOpen();
    state.collapsed = !isOpen();
}

void QVMenuField::keyPressEvent(QKeyEvent* event)
{
    // Closed, the arrows step the choice as a combo box's do.
    if (const int step = KitFocus::listStep(event); step && !isOpen()) {
        const int current = int(look().checked.indexOf(true));
        const int next = KitFocus::stepRow(current, optionCount(), step, [](int) { return true; });
        // The current row is -1 when the selection matches no option. A step that leads nowhere
        // emits nothing, yet the key is still consumed.
        if (next >= 0 && next != current) {
            setSelection(m_options[next].first);
            Q_EMIT picked(m_selection);
        }
        event->accept();
        return;
    }
    KitControl::keyPressEvent(event);
}

QSize QVMenuField::sizeHint() const
{
    const QFontMetricsF metrics(KitPaint::systemFont(13));
    // label, at least 10 of space, the chevron, padding 14 and 9
    const double h = 9 + metrics.height() + 9;
    return QSize(int(std::ceil(MenuFieldLook::faceWidth(metrics.horizontalAdvance(look().label)))), int(std::ceil(h)));
}

void QVMenuField::paintEvent(QPaintEvent*)
{
    const MenuFieldLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(painter, KitPaint::rounded(box, MenuFieldLook::radius), l.fill, l.border, 1);
    painter.setFont(KitPaint::systemFont(13));
    painter.setPen(l.labelColor);
    // The chevron's centre lies 19 from the right edge of the box; stopping the text at 34 leaves
    // 15 between them.
    painter.drawText(box.adjusted(14, 0, -34, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.label);
    KitPaint::symbol(
        painter, QStringLiteral("chevron.down"), QPointF(box.right() - 14 - 5, box.center().y()), 10, l.chevron, 0.7);
    paintFocusRing(painter, KitPaint::rounded(box, MenuFieldLook::radius));
}

void MenuFieldList::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    const MenuFieldLook l = m_field->look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(KitPaint::systemFont(13));
    for (int i = 0; i < l.checked.size(); ++i) {
        const QRectF row = rowRect(i);
        if (i == m_field->keyRow()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.textAt(theme.isDark() ? 0.10 : 0.07));
            painter.drawPath(KitPaint::rounded(row, 8));
        }
        painter.setPen(theme.text());
        painter.drawText(row.adjusted(10, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter,
            m_field->property("qvOptionLabels").toStringList().value(i));
        if (l.checked[i])
            KitPaint::symbol(painter, QStringLiteral("checkmark"), QPointF(row.right() - 10 - 6, row.center().y()), 11,
                l.check, 0.7);
    }
}

QWidget* QVMenuField::makeList()
{
    QStringList labels;
    for (const auto& option : m_options)
        labels.append(option.second);
    // Set before the list is built, since its width, its painting and its row names read this
    // property.
    setProperty("qvOptionLabels", labels);
    return new MenuFieldList(this);
}

void QVMenuField::setOpen(bool open)
{
    if (open == isOpen())
        return;
    // The highlight starts at the checked option, or at -1 if there is none, and must be set
    // before the list is first painted.
    if (open)
        m_keyRow = int(look().checked.indexOf(true));
    // Names both flags as changed, since addAccessibleState() flips them together.
    QAccessible::State expanded;
    expanded.expanded = true;
    expanded.collapsed = true;
    if (!open) {
        // A dismissal can come from inside the popover's own watcher: it goes at the next turn.
        static_cast<KitPopover*>(m_list.data())->dismissLater();
        // Cleared before the announcement, as isOpen() reads it; a later dismissed signal from
        // this popover then no longer matches m_list.
        m_list = nullptr;
        announceState(expanded);
        return;
    }
    auto* popover = new KitPopover(this, makeList(), 0, std::nullopt);
    connect(popover, &KitPopover::dismissed, this, [this, popover] {
        if (m_list == popover)
            setOpen(false);
    });
    m_list = popover;
    popover->popUp();
    announceState(expanded);
    // The open list is heard from the choice it starts on.
    KitPaintedRows::announceHighlight(popover->content());
}

void QVMenuField::pick(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    // The order matters: listeners of picked find the new value stored and the list closed.
    // Picking the row already chosen emits picked too, though setSelection() then announces
    // nothing.
    setSelection(m_options[index].first);
    setOpen(false);
    Q_EMIT picked(m_selection);
}

void QVMenuField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setOpen(!isOpen());
}
