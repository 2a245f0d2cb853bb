#pragma once

#include "core/SlotInventory.h"
#include "overlay/AgentHUDRender.h"

#include <QObject>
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

// The presenter of the floating agent card: it grows the card out of a rectangle its placement gives, to a
// frame the placement gives, and tells its owner when it opens, closes and is hovered. The card's owner
// implements the rest.
class AgentCardPresenter : public QObject {
    Q_OBJECT
public:
    ~AgentCardPresenter() override = default;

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
    // Which of the signals below nobody hears, and what the presenter holds (for the wiring's check).
    [[nodiscard]] virtual SlotInventory slotInventory() const;

Q_SIGNALS:
    // A card starts to grow (not an update of the one on screen).
    void aboutToOpen();
    // The growing card has taken the bar's place: the bar must go.
    void barTakenOver();
    void opened();
    void aboutToClose();
    // The card folded away (a close, a swipe, or a reset that asked to be told).
    void closed();
    // The user chose an action on the card.
    void actionChosen(const QString& action);
    void hovered(bool inside);
    void swipedAway();
    void clicked();
    // A resize of the card on screen, with its progress; opening: the content is showing.
    void resizeStepped(double progress, bool opening);
};
