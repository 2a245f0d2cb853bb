#include "support/ControlReach.h"

#include "uikit/QVPanelRow.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace ControlReach {

namespace {

// A pixel of rounding either way.
constexpr int slack = 1;

QString name(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" «") + widget->accessibleName() + QStringLiteral("»");
    return text;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

bool isControl(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
        && !qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

// The user can scroll that way: a scroll bar shows there (the wheel and the keys alone tell nobody).
bool scrolls(const QScrollBar* bar, Qt::ScrollBarPolicy policy)
{
    return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
}

// Why the control cannot be reached; empty when it can.
QString blocked(QWidget* control, QWidget* window)
{
    // A control that keeps clear room around its shape (a switch's press halo) is judged by its shape.
    const int overhang = control->property(QVPanelRow::overhangProperty).toInt();
    QRect rect = QRect(control->mapTo(control->parentWidget(), QPoint(0, 0)), control->size())
                     .adjusted(overhang, overhang, -overhang, -overhang);
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            // Inside the area's content, in the viewport's coordinates as scrolled now: the scrolling must reach
            // the part of it that lies beyond the viewport.
            const QRect view = parent->rect();
            const auto* scroll = qobject_cast<QScrollArea*>(area);
            const QRect content = scroll && scroll->widget()
                ? QRect(scroll->widget()->mapTo(parent, QPoint(0, 0)), scroll->widget()->size())
                : view;
            if (!content.adjusted(-slack, -slack, slack, slack).contains(rect))
                return QStringLiteral("beyond the content of ") + name(area);
            const int beyondX = std::max(view.left() - rect.left(), rect.right() - view.right());
            const int beyondY = std::max(view.top() - rect.top(), rect.bottom() - view.bottom());
            const int width = std::min(rect.width(), view.width());
            const int height = std::min(rect.height(), view.height());
            if (beyondX > slack && !scrolls(area->horizontalScrollBar(), area->horizontalScrollBarPolicy()))
                return QStringLiteral("beyond the side of ") + name(area)
                    + QStringLiteral(", which does not scroll sideways");
            if (beyondY > slack && !scrolls(area->verticalScrollBar(), area->verticalScrollBarPolicy()))
                return QStringLiteral("below or above ") + name(area) + QStringLiteral(", which does not scroll there");
            // Scrolled into view: where the viewport shows it.
            rect = QRect(std::clamp(rect.left(), view.left(), view.right() + 1 - width),
                std::clamp(rect.top(), view.top(), view.bottom() + 1 - height), width, height);
        } else if (!parent->rect().adjusted(-slack, -slack, slack, slack).contains(rect)) {
            return QStringLiteral("cut by ") + name(parent) + QStringLiteral(" (") + rectText(parent->rect())
                + QStringLiteral(" holds it at ") + rectText(rect) + QLatin1Char(')');
        }
        if (parent == window)
            break;
        rect.translate(parent->mapTo(parent->parentWidget(), QPoint(0, 0)));
    }
    return {};
}

} // namespace

QStringList faults(QWidget* window, const QWidget* within)
{
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!isControl(widget) || !widget->isVisibleTo(window) || widget->size().isEmpty()
            || (within && !within->isAncestorOf(widget)))
            continue;
        const QString why = blocked(widget, window);
        if (!why.isEmpty())
            found << name(widget) + QStringLiteral(" (")
                    + rectText(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())) + QStringLiteral("): ")
                    + why;
    }
    return found;
}

} // namespace ControlReach
