#include "support/PressWithoutKeyboard.h"

#include "uikit/KitItemKey.h"
#include "uikit/PressCatcher.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace PressWithoutKeyboard {

namespace {

// Far outside any widget: a handler that takes the event there takes every press, whatever it does with it.
const QPointF farAway(-100000, -100000);

bool takes(QWidget* widget, QEvent::Type type, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, farAway, farAway, Qt::LeftButton, buttons, Qt::NoModifier);
    event.setAccepted(true);
    // The widget's own handler, as QApplication would call it, without passing the event on to its parents. A
    // widget that leaves the event to another one (a scroll area to its viewport) says false.
    const bool handled = static_cast<QObject*>(widget)->event(&event);
    return handled && event.isAccepted();
}

bool handlesPresses(QWidget* widget)
{
    const QPointer<QWidget> alive(widget);
    const bool pressed = takes(widget, QEvent::MouseButtonPress, Qt::LeftButton);
    return pressed || (alive && takes(widget, QEvent::MouseButtonRelease, Qt::NoButton));
}

// What the keyboard lacks to reach it and a screen reader to tell it; empty when nothing.
QString lacks(QWidget* control)
{
    QStringList missing;
    if (!(control->focusPolicy() & Qt::TabFocus))
        missing << QStringLiteral("no Tab stop");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
    if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane
        || role == QAccessible::Grouping)
        missing << QStringLiteral("no role of a control");
    if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
        missing << QStringLiteral("no name");
    return missing.join(QStringLiteral(", "));
}

// A view that paints its items and lays a named key over each one.
bool hasItemKeys(const QWidget* view)
{
    bool any = false;
    for (auto* key : view->findChildren<KitItemKey*>(Qt::FindDirectChildrenOnly)) {
        if (!key->isVisibleTo(view))
            continue;
        if (!lacks(key).isEmpty())
            return false;
        any = true;
    }
    return any;
}

QString describe(const QWidget* widget, const QWidget* root)
{
    QStringList path;
    for (const QWidget* w = widget; w && w != root->parentWidget(); w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className())
            + (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName()));
    const QPoint at = widget->mapTo(root, QPoint(0, 0));
    return path.join(QLatin1Char('/'))
        + QStringLiteral(" (%1x%2 at %3,%4)").arg(widget->width()).arg(widget->height()).arg(at.x()).arg(at.y());
}

} // namespace

QStringList faults(QWidget* root)
{
    QList<QPointer<QWidget>> widgets { root };
    for (QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    QStringList found;
    for (const QPointer<QWidget>& widget : std::as_const(widgets)) {
        // A widget the pointer goes through never hears a press.
        if (!widget || !widget->isVisibleTo(root) || !widget->isEnabled() || PressCatcher::isMarked(widget)
            || widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // A scroll bar moves what its area shows, which follows the focus as Tab goes through the content.
        if (qobject_cast<QScrollBar*>(widget))
            continue;
        // A label whose words the mouse can select has nothing to press; one with links must be reached.
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && !(label->textInteractionFlags() & Qt::LinksAccessibleByMouse))
            continue;
        if (!handlesPresses(widget) || !widget)
            continue;
        QWidget* control = widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
            control = area;
        if (control->focusProxy())
            control = control->focusProxy();
        const QString missing = lacks(control);
        if (missing.isEmpty() || hasItemKeys(widget))
            continue;
        found << describe(widget, root) + QStringLiteral(": takes presses, ") + missing;
    }
    return found;
}

} // namespace PressWithoutKeyboard
