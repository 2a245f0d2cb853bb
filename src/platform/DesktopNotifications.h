#pragma once

#include <QString>

#include <memory>

// The desktop's notifications (org.freedesktop.Notifications): where a message reaches the user when the
// desktop shows no tray.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Shows the message in place of the one this program showed last, so messages replace each other instead of
    // piling up. Never waits for the notification server; a failure goes to the log.
    virtual void show(const QString& title, const QString& message) = 0;
    // Takes the message shown last off the screen (its cause is gone); nothing when none is shown.
    virtual void withdraw() { }

    static std::shared_ptr<DesktopNotifications> makeNull();
};
