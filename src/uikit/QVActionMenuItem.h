#pragma once

#include <QString>
#include <QUuid>

#include <functional>

// One entry of an action menu; a new identity for every item built.
struct QVActionMenuItem {
    QUuid id = QUuid::createUuid();
    QString title;
    QString icon; // a symbol of the kit's set
    bool destructive = false;
    bool disabled = false;
    std::function<void()> action;
};
