#pragma once

#include "overlay/AgentHUDRender.h"
#include "core/SlotInventory.h"

#include <QRectF>

#include <functional>
#include <optional>

// The panel the agent card is drawn in, as the card's controller drives it. Main thread only.
class AgentCardPanel {
public:
    virtual ~AgentCardPanel() = default;
    // Shows or updates the card; a hidden render puts it away.
    virtual void show(const AgentHUDRender& render) = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool visible() const = 0;
    [[nodiscard]] virtual bool closing() const = 0;
    [[nodiscard]] virtual bool animating() const = 0;
    // The card's frame on screen (y-up) while shown.
    [[nodiscard]] virtual std::optional<QRectF> screenFrame() const = 0;
    // Folds the open card back under the notch, the completion after the fold; false when it cannot.
    virtual bool foldToNotch(std::function<void()> completion) = 0;
};

// No panel: nothing shows, the card is never up and never folds.
class NullAgentCardPanel final : public AgentCardPanel, public NullRole {
public:
    void show(const AgentHUDRender&) override { }
    void close() override { }
    [[nodiscard]] bool visible() const override { return false; }
    [[nodiscard]] bool closing() const override { return false; }
    [[nodiscard]] bool animating() const override { return false; }
    [[nodiscard]] std::optional<QRectF> screenFrame() const override { return std::nullopt; }
    bool foldToNotch(std::function<void()>) override { return false; }
};
