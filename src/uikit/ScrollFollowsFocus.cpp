#include "uikit/ScrollFollowsFocus.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace ScrollFollowsFocus {

namespace {
// Room kept between the control and the area's edge, so its focus ring shows whole.
constexpr int margin = 12;

void bringIntoView(QWidget* focused)
{
    for (QWidget* ancestor = focused->parentWidget(); ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focused))
            continue;
        // A control taller than the area shows its top.
        const int yMargin = std::min(margin, std::max(0, (area->viewport()->height() - focused->height()) / 2));
        const int xMargin = std::min(margin, std::max(0, (area->viewport()->width() - focused->width()) / 2));
        area->ensureWidgetVisible(focused, xMargin, yMargin);
    }
}
} // namespace

void install()
{
    static QPointer<QObject> follower;
    if (follower || !qApp)
        return;
    follower = new QObject(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, follower, [](QWidget*, QWidget* now) {
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        bringIntoView(now);
    });
}

} // namespace ScrollFollowsFocus
