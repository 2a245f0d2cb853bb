#pragma once

#include "overlay/AgentHUDRender.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// The card's view, as the overlay drives it.
class AgentCardView {
public:
    virtual ~AgentCardView() = default;
    [[nodiscard]] virtual bool expanded() const = 0;
    // Redraws when the value changes.
    virtual void setExpanded(bool expanded) = 0;
    [[nodiscard]] virtual AgentHUDRender render() const = 0;
    [[nodiscard]] virtual bool notchListening() const = 0;
    virtual void setNotchListening(bool on) = 0;
    [[nodiscard]] virtual bool hasWaveLevel() const = 0;
    virtual void setWaveLevel(std::function<float()> level) = 0;
    virtual void startWaveTicker() = 0;
    virtual void setAnswersAlpha(double alpha) = 0;
    virtual void shake() = 0;
    // True when an option was highlighted and fired.
    virtual bool activateSelection() = 0;
    virtual void moveSelection(int step) = 0;
    [[nodiscard]] virtual bool titleOverflows(const QString& text) const = 0;
};

// The presenter of the floating agent card: it grows the card out of a rectangle the overlay gives,
// to a frame the overlay gives, and tells the overlay when it opens, closes and is hovered. The
// overlay sets the callbacks; the card's owner implements the rest.
class AgentCardPresenter {
public:
    virtual ~AgentCardPresenter() = default;

    std::function<QRectF(const QRectF&)> barFrame;
    std::function<QRectF(QSizeF)> destFrame;
    std::function<void()> willOpen;
    std::function<void()> takeOverBar;
    std::function<void()> willClose;
    std::function<void()> didClose;
    std::function<void()> didOpen;
    std::function<void(const QString&)> onAction;
    std::function<void(bool)> onHover;
    std::function<void()> onSwipeAway;
    std::function<void()> onCardClick;
    std::function<void(double progress, bool opening)> onResizeTick;
    std::function<double(double)> birthEase;
    std::optional<double> birthDuration;
    std::function<bool()> avoidsDock;
    std::function<std::optional<double>()> maxCardWidth;
    std::function<bool()> wantsNotchCard;

    [[nodiscard]] virtual bool hasPanel() const = 0;
    [[nodiscard]] virtual bool panelVisible() const = 0;
    [[nodiscard]] virtual AgentCardView* view() const = 0;
    [[nodiscard]] virtual bool closing() const = 0;
    [[nodiscard]] virtual bool animating() const = 0;
    [[nodiscard]] virtual bool builtNotch() const = 0;
    // Stops the card's own frame timer and ticker (before a new birth).
    virtual void stopFrameAnimation() = 0;
    virtual void present(const AgentHUDRender& render) = 0;
    virtual void close(std::function<void()> completion, std::optional<QRectF> target) = 0;
    virtual void fadeOutCard(std::function<void()> completion) = 0;
    virtual void resetCloseMorph(bool notify) = 0;
    // The card's frame on screen (y-up) while shown.
    [[nodiscard]] virtual std::optional<QRectF> cardScreenFrame() const = 0;
};
