/*
 * Derives the layout direction and the arrow from the current language on each call, keeping no
 * copy.
 */
#include "uikit/InterfaceDirection.h"

#include "core/L10nState.h"
#include "core/Localization.h"

#include <QWidget>

Qt::LayoutDirection interfaceDirection()
{
    return isRightToLeftLanguage(L10nState::shared().lang()) ? Qt::RightToLeft : Qt::LeftToRight;
}

void followInterfaceDirection(QWidget* widget)
{
    widget->setLayoutDirection(interfaceDirection());
    // The widget is the connection's context, so Qt drops the connection when the widget is
    // destroyed.
    QObject::connect(&L10nState::shared(), &L10nState::langChanged, widget,
        [widget] { widget->setLayoutDirection(interfaceDirection()); });
}

QString onwardArrow()
{
    return interfaceDirection() == Qt::RightToLeft ? QStringLiteral("←") : QStringLiteral("→");
}
