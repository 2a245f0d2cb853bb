#pragma once

#include "platform/ChildProcess.h"

#include <QString>

#include <memory>

// A private session bus with the accessibility bus on it (at-spi-bus-launcher, its registry started at
// once), stopped with the object.
class AccessibilityBus final {
public:
    AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;
    [[nodiscard]] bool isRunning() const { return m_error.isEmpty() && !m_address.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    // The session bus's address (what DBUS_SESSION_BUS_ADDRESS names).
    [[nodiscard]] QString address() const { return m_address; }
    // The accessibility bus's own address, as the launcher gives it (what AT_SPI_BUS_ADDRESS names for a
    // client that has no session bus).
    [[nodiscard]] QString accessibilityAddress() const { return m_accessibilityAddress; }

private:
    QString m_error;
    QString m_address;
    QString m_accessibilityAddress;
    std::unique_ptr<ChildProcess> m_bus;
    std::unique_ptr<ChildProcess> m_launcher;
};
