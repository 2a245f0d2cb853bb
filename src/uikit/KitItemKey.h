#pragma once

#include "uikit/KitControl.h"

#include <functional>
#include <optional>

// The keyboard and screen-reader side of one item of a view that paints its items itself (a sidebar's rows, a
// bar's tabs): a child laid over the item that takes the focus, runs the item's action on Space and Return, draws
// the ring and tells its role, name and state. Clicks and hovers go through it to the view beneath. The view hears
// `activated` and says which item is selected when its selection moves.
class KitItemKey final : public KitControl {
    Q_OBJECT
public:
    struct Item {
        QString name;
        std::optional<bool> selected; // none: the item is never selected (a plain button)
        double radius = 8;
    };

    KitItemKey(QAccessible::Role role, Arrows arrows, QWidget* view);

    void setItem(Item item);
    [[nodiscard]] const Item& item() const { return m_item; }
    void press() override;
    [[nodiscard]] QString ownText() const override { return m_item.name; }
    void addAccessibleState(QAccessible::State& state) const override;
    // The view's selection moved (this item is selected now or not): screen readers hear it.
    void selectionChanged(bool selected);

    // The keys of a view's items, kept one per item in order: reused where they exist (the focus stays where it
    // was), made where more are needed, dropped past the end. A key made here runs `activated` with its index, on
    // the view, while it lives.
    static void keep(QList<KitItemKey*>& keys, qsizetype count, QAccessible::Role role, Arrows arrows, QWidget* view,
        const std::function<void(int index)>& activated);

Q_SIGNALS:
    // Space, Return or a screen reader's press: the view runs the item's action.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Item m_item;
};
