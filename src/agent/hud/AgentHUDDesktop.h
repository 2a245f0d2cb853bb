#pragma once

#include "agent/bridge/TerminalIdentity.h"
#include "core/SlotInventory.h"

#include <QPointF>
#include <QString>

#include <optional>

// What the card's controller asks of the desktop: the application in front and the one a terminal runs
// in (the card gives way while the agent's own terminal is in front), the pointer, the clipboard.
// Main thread only.
class AgentHUDDesktop {
public:
    virtual ~AgentHUDDesktop() = default;
    [[nodiscard]] virtual std::optional<QString> frontmostAppID() const = 0;
    // The same kind of id as frontmostAppID.
    [[nodiscard]] virtual std::optional<QString> terminalAppID(const TerminalIdentity& terminal) const = 0;
    // The pointer in the y-up screen space.
    [[nodiscard]] virtual QPointF pointerLocation() const = 0;
    virtual void copyText(const QString& text) = 0;
};

// No desktop: no application is known, the pointer is far off every screen, nothing is copied.
class NullAgentHUDDesktop final : public AgentHUDDesktop, public NullRole {
public:
    [[nodiscard]] std::optional<QString> frontmostAppID() const override { return std::nullopt; }
    [[nodiscard]] std::optional<QString> terminalAppID(const TerminalIdentity&) const override { return std::nullopt; }
    [[nodiscard]] QPointF pointerLocation() const override { return { -1e9, -1e9 }; }
    void copyText(const QString&) override { }
};
