#pragma once

#include "overlay/NotchHover.h"
#include "overlay/NotchText.h"

#include <functional>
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
    // The wings' panel is on screen.
    [[nodiscard]] virtual bool isPanelVisible() const = 0;
    virtual void setHoverBoost(bool on) = 0;
    [[nodiscard]] virtual bool isHoverExpanded() const = 0;
    virtual void endHoverExpand() = 0;
    [[nodiscard]] virtual bool holdsGreeting() const = 0;
    virtual void clearText() = 0;
    // The error mark (a refused dictation while the agent card is elsewhere).
    virtual void showError() = 0;
    // Words below the notch: held until replaced or cleared, or (replace) shown a moment and folded away;
    // completion runs when they are gone (at once where there are no wings).
    virtual void showText(const NotchText& text, std::function<void()> completion) = 0;
    virtual void replaceText(const NotchText& text, std::function<void()> completion) = 0;
    // The success check stroked in the wings; the wings closed when nothing else shows.
    virtual void showCheck() = 0;
    virtual void closeIfIdle() = 0;
    // Hover expansion of the wings on pointer movement (installed only while wanted).
    virtual void setHoverMonitoring(bool on) = 0;
    [[nodiscard]] virtual bool isHoverMonitoring() const = 0;
    // The wings as the hover sees them near the pointer (y-up); none without a notched screen.
    [[nodiscard]] virtual std::optional<NotchHover::Wings> hoverWings(QPointF pointer) const = 0;
    virtual void hoverExpand() = 0;
    // The microphone level for the wings' waveform.
    virtual void setLevelProvider(std::function<float()> /*level*/) { }

    [[nodiscard]] static std::shared_ptr<NotchOverlayControl> makeNull();
};
