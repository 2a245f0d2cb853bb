#pragma once

#include "uikit/ActionMenuTrigger.h"

#include <QString>
#include <QUuid>

#include <memory>

// One entry of an action menu; a new identity for every item built. Copies of an item share its trigger.
struct QVActionMenuItem {
    QUuid id = QUuid::createUuid();
    QString title;
    QString icon; // a symbol of the kit's set
    bool destructive = false;
    bool disabled = false;
    std::shared_ptr<ActionMenuTrigger> trigger = std::make_shared<ActionMenuTrigger>();
};
