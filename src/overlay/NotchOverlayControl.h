#pragma once

#include <memory>

// The wings around a notch, as the home drives them. Linux screens have no notch; makeNull() is the
// home without wings: every call does nothing and every question answers no.
class NotchOverlayControl {
public:
    enum class Look { listening, writing };
    virtual ~NotchOverlayControl() = default;
    virtual void open(Look look) = 0;
    virtual void close() = 0;
    virtual void hideNow() = 0;
    virtual void setHoverBoost(bool on) = 0;
    [[nodiscard]] virtual bool isHoverExpanded() const = 0;
    virtual void endHoverExpand() = 0;
    [[nodiscard]] virtual bool holdsGreeting() const = 0;
    virtual void clearText() = 0;
    // The error mark (a refused dictation while the agent card is elsewhere).
    virtual void showError() = 0;
    // Hover expansion of the wings on pointer movement (installed only while wanted).
    virtual void setHoverMonitoring(bool on) = 0;
    [[nodiscard]] virtual bool isHoverMonitoring() const = 0;

    [[nodiscard]] static std::shared_ptr<NotchOverlayControl> makeNull();
};
