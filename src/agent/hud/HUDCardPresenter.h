#pragma once

#include "agent/hud/CardFrameAnimation.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardPlacement.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/QVDisplayTicker.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AgentHUDView;
class Clock;
class NonActivatingPanel;
class NotchWingsView;
class Scheduler;
class UserDefaults;

// Puts the agent card on screen in a floating panel that never takes the focus, and reports clicks,
// hover and swipes back. The card grows out of the bar's rectangle to the frame the owner gives,
// resizes in place and shrinks back into the bar when it closes: each movement is a frame animation
// stepped by the display ticker on the injectable clock. Without a compositor a window cannot show a
// card smaller than itself, so the panel is the card: it moves and resizes with every frame.
class HUDCardPresenter final : public AgentCardPresenter {
    Q_OBJECT
public:
    static constexpr double closeDuration = 0.42;
    static constexpr double defaultBirthDuration = 0.55;

    // An empty placement or wings get their Null implementation (logged). wings: the notch wings a notch card's edge
    // diagnostics describe. defaults: the user's settings the card's colours follow (outlive the presenter).
    HUDCardPresenter(const UserDefaults& defaults, QString name, std::shared_ptr<AgentCardPlacement> placement,
        Clock& clock, Scheduler& scheduler, std::shared_ptr<NotchWingsView> wings = nullptr);
    ~HUDCardPresenter() override;
    HUDCardPresenter(const HUDCardPresenter&) = delete;
    HUDCardPresenter& operator=(const HUDCardPresenter&) = delete;

    bool alwaysExpanded = false;
    // The card reports the pointer leaving it too: while the pointer is on the card a poll watches
    // for it to leave the card's frame. The card itself reports only entries.
    bool tracksHoverExit = false;
    static constexpr std::chrono::milliseconds hoverPollInterval { 50 };

    [[nodiscard]] bool hasPanel() const override;
    [[nodiscard]] bool panelVisible() const override;
    [[nodiscard]] AgentCardView* view() const override;
    [[nodiscard]] bool closing() const override { return m_closing; }
    [[nodiscard]] bool animating() const override { return m_animating; }
    [[nodiscard]] bool builtNotch() const override { return m_builtNotch; }
    void stopFrameAnimation() override;
    void present(const AgentHUDRender& render) override;
    void close(std::function<void()> completion, std::optional<QRectF> target) override;
    void fadeOutCard(std::function<void()> completion) override;
    void resetCloseMorph(bool notify) override;
    [[nodiscard]] std::optional<QRectF> cardScreenFrame() const override;
    [[nodiscard]] SlotInventory slotInventory() const override;

    [[nodiscard]] AgentHUDView* cardView() const;
    [[nodiscard]] NonActivatingPanel* panel() const;
    [[nodiscard]] const std::shared_ptr<AgentCardPlacement>& placement() const { return m_placement; }
    [[nodiscard]] const std::shared_ptr<NotchWingsView>& wings() const { return m_wings; }
    // The card's frame in the y-up screen space (also while hidden: where it was last).
    [[nodiscard]] QRectF cardFrame() const { return m_cardFrame; }

    // The pointer entered (or left) the card.
    void hoverChanged(bool inside);
    [[nodiscard]] bool hovering() const { return m_hovering; }

Q_SIGNALS:
    // Every frame of a movement, with the phase ("corsa", "fine") and the raw progress (for measurements).
    void frameStepped(const QString& phase, double raw);

private:
    void startHoverPoll();
    void stopHoverPoll();
    void buildPanelIfNeeded();
    void teardownPanel();
    void hidePanel();
    void placeCard(const QRectF& frame);
    void animateFrame(const QRectF& dest, double duration, CardFrameAnimation::Ease ease, double widen,
        std::function<void(double)> perFrame, std::function<void()> completion);
    void stepFrameAnimation(double dt);
    // Edge diagnostics of a notch card (developer switch): the top edge off the screen's, and how the
    // panel left the screen.
    void logEdge(const QString& phase, const CardFrameAnimation::Frame& frame) const;
    void logGone(const QString& way) const;
    void logFront() const;
    [[nodiscard]] QString panelText() const;
    [[nodiscard]] double scale() const;
    [[nodiscard]] std::optional<double> screenTop() const;
    void animateResize(bool grow, bool showing, bool changed, const QRectF& dest);
    // Tells opened once per opening, whichever movement ends it.
    void finishOpening();

    const UserDefaults& m_defaults;
    QString m_name;
    std::shared_ptr<AgentCardPlacement> m_placement;
    std::shared_ptr<NotchWingsView> m_wings;
    QVDisplayTicker m_ticker;
    std::unique_ptr<NonActivatingPanel> m_panel;
    QPointer<AgentHUDView> m_view;
    bool m_builtNotch = false;
    bool m_closing = false;
    bool m_animating = false;
    // Born and not yet told opened: an update during the birth replaces its movement.
    bool m_openPending = false;
    std::optional<bool> m_lastShowing;
    bool m_animShowing = false;
    QRectF m_cardFrame;
    std::optional<CardFrameAnimation> m_animation;
    std::function<void(double)> m_perFrame;
    std::function<void()> m_completion;
    Scheduler& m_scheduler;
    bool m_hovering = false;
    quint64 m_hoverPoll = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
