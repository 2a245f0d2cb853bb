#pragma once

#include "platform/ChildProcess.h"

#include <QString>

#include <memory>

// A D-Bus session bus of the test's own (dbus-daemon), stopped with the object; programs reach it through
// DBUS_SESSION_BUS_ADDRESS = address().
class PrivateSessionBus final {
public:
    PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    [[nodiscard]] bool isRunning() const { return m_error.isEmpty() && !m_address.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString address() const { return m_address; }
    // Whether a client owns the name on this bus now.
    [[nodiscard]] bool hasOwner(const QString& name) const;

private:
    QString m_error;
    QString m_address;
    std::unique_ptr<ChildProcess> m_daemon;
};
