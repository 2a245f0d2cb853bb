#pragma once

#include <QAccessible>
#include <QRect>

#include <functional>

class QWidget;

// The screen reader's side of rows a view paints itself (a menu's items, a popover's choices): each row is a child
// with its role, name and state, the highlighted one focused. The keyboard's focus stays with the control that
// opened the view, so the highlight moving is told as the focus moving to that row.
namespace KitPaintedRows {

struct Rows {
    QAccessible::Role listRole = QAccessible::List;
    QAccessible::Role rowRole = QAccessible::ListItem;
    std::function<int()> count;
    std::function<QString(int)> name;
    std::function<QRect(int)> rect; // in the view's coordinates
    std::function<bool(int)> enabled; // none: every row
    std::function<bool(int)> checked; // none: the rows have no check
    std::function<int()> highlighted; // -1: none
};

// The view's rows as assistive technology reads them, for the view's life.
void describe(QWidget* view, Rows rows);
// The highlight moved (by the arrows or the pointer): screen readers hear the row it is on now.
void announceHighlight(QWidget* view);

} // namespace KitPaintedRows
