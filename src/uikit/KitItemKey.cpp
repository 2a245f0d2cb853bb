/*
 * Lets a view that paints its own items offer each one to the keyboard and to screen readers. The
 * view sizes its list of keys with keep(), fills them through setItem() and reports selection
 * through selectionChanged(); press() travels back to it as the activated signal.
 */
#include "uikit/KitItemKey.h"

#include "uikit/KitPaint.h"

#include <QPainter>

KitItemKey::KitItemKey(QAccessible::Role role, Arrows arrows, QWidget* view)
    : KitControl(role, view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setArrows(arrows);
}

void KitItemKey::setItem(Item item)
{
    // Compared before the move overwrites the old name.
    const bool renamed = item.name != m_item.name;
    m_item = std::move(item);
    if (renamed)
        announceName();
    update();
}

void KitItemKey::press()
{
    Q_EMIT activated();
}

void KitItemKey::addAccessibleState(QAccessible::State& state) const
{
    if (!m_item.selected)
        return;
    const bool selected = *m_item.selected;
    if (accessibleRole() == QAccessible::RadioButton) {
        state.checkable = true;
        state.checked = selected;
        return;
    }
    state.selectable = true;
    state.selected = selected;
}

void KitItemKey::selectionChanged(bool selected)
{
    // An item without a selected value keeps none.
    if (m_item.selected)
        m_item.selected = selected;
    QAccessible::State changed;
    if (accessibleRole() == QAccessible::RadioButton)
        changed.checked = true;
    else
        changed.selected = true;
    announceState(changed);
}

void KitItemKey::keep(QList<KitItemKey*>& keys, qsizetype count, QAccessible::Role role, Arrows arrows, QWidget* view,
    const std::function<void(int index)>& activated)
{
    // Dropping from the end keeps the remaining keys' captured indexes right.
    while (keys.size() > count)
        delete keys.takeLast();
    while (keys.size() < count) {
        auto* key = new KitItemKey(role, arrows, view);
        // The size before appending is the new key's index: the third key gets 2.
        connect(key, &KitItemKey::activated, view, [activated, index = int(keys.size())] { activated(index); });
        key->show();
        keys.append(key);
    }
}

void KitItemKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), m_item.radius));
}
