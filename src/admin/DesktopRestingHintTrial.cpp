#include "admin/DesktopRestingHintTrial.h"

#include <QApplication>
#include <QWidget>

DesktopRestingHintTrial::DesktopRestingHintTrial(ShowCard showCard)
    : m_showCard(std::move(showCard))
{
}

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
    m_showCard(word);
}
