#include "admin/DesktopRestingHintTrial.h"

#include "core/Localization.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QWidget>

void DesktopRestingHintTrial::show(const QString& word)
{
    // The program's windows step aside so the card is seen on the desktop; the bar and its floating
    // panels stay, since the card comes out of the bar, and so does the tray icon's own window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)
            && !widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
            widget->hide();
    }
    // The delegate shows the card; the key is the one its notifications carry their object under.
    NotificationCenter::shared().post(qvProvaRiquadro, { { QStringLiteral("object"), word } });
}
