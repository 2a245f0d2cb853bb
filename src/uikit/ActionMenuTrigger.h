#pragma once

#include <QObject>

// What an action menu's item tells when the user picks it (on the turn after the menu closed). The item's builder
// hears `triggered` on a receiver of its own, so a pick that comes after the receiver is gone does nothing.
class ActionMenuTrigger final : public QObject {
    Q_OBJECT
public:
    ActionMenuTrigger() = default;

Q_SIGNALS:
    void triggered();
};
