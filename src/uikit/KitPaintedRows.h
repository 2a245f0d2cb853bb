#pragma once

#include <QAccessible>
#include <QRect>

#include <optional>

class QWidget;

// The screen reader's side of rows a view paints itself (a menu's items, a popover's choices): each row is a child
// with its role, name and state, the highlighted one focused. The keyboard's focus stays with the control that
// opened the view, so the highlight moving is told as the focus moving to that row.
namespace KitPaintedRows {

// What the screen reader asks of the rows: the view answers from what it paints.
class Source {
public:
    virtual ~Source() = default;
    [[nodiscard]] virtual int paintedRowCount() const = 0;
    [[nodiscard]] virtual QString paintedRowName(int index) const = 0;
    // In the view's coordinates.
    [[nodiscard]] virtual QRect paintedRowRect(int index) const = 0;
    // Every row unless the view says otherwise.
    [[nodiscard]] virtual bool paintedRowEnabled(int) const { return true; }
    // The row's check; none: the rows have no check.
    [[nodiscard]] virtual std::optional<bool> paintedRowChecked(int) const { return std::nullopt; }
    // -1: none.
    [[nodiscard]] virtual int highlightedPaintedRow() const = 0;
};

// The view's rows as assistive technology reads them, for the view's life; the source lives as long as the view
// (it is the view, or part of it).
void describe(QWidget* view, QAccessible::Role listRole, QAccessible::Role rowRole, const Source& source);
// The highlight moved (by the arrows or the pointer): screen readers hear the row it is on now.
void announceHighlight(QWidget* view);

} // namespace KitPaintedRows
