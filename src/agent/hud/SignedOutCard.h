#pragma once

#include "agent/hud/QVHintKind.h"
#include "core/SlotInventory.h"
#include "platform/Clock.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class AgentCardPlacement;
class HUDCardPresenter;
class UserDefaults;

// The hint card beside the dictation bar (sign in, welcome, ready, onboarding messages) with its
// countdown ring. It draws nothing itself: the agent card's presenter and view show its render, where the
// placement says. Every show replaces the hint on screen. Main thread only.
class SignedOutCard final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ringInterval { 1000 / 30 };

    // An empty placement gets its Null implementation (logged). defaults: the user's settings the card's colours
    // follow (outlive it).
    SignedOutCard(const UserDefaults& defaults, std::shared_ptr<AgentCardPlacement> placement, Clock& clock,
        Scheduler& scheduler);
    ~SignedOutCard() override;
    SignedOutCard(const SignedOutCard&) = delete;
    SignedOutCard& operator=(const SignedOutCard&) = delete;

    void show(const QVHintKind& kind);
    // completion: after the card has closed (at once when none showed).
    void dismiss(std::function<void()> completion = nullptr);
    // A dictation starts or the agent card comes up: the hint goes without restoring the bar.
    void closeForAgentCard();
    void stopCountdown();
    void clearHint();
    void pauseCountdown();
    void resumeCountdown();
    // One beat of the countdown (the ring timer's).
    void ringTick();
    void handleAction(const QString& id);
    void handleCardClick();
    void handleHover(bool inside);

    [[nodiscard]] bool visible() const;
    [[nodiscard]] std::optional<QVHintKind> kind() const { return m_kind; }
    [[nodiscard]] std::optional<QRectF> cardFrame() const;
    [[nodiscard]] std::optional<double> remaining() const;
    [[nodiscard]] bool countdownRunning() const { return m_ringTimer != 0; }
    [[nodiscard]] HUDCardPresenter& presenter() const { return *m_presenter; }
    // The placement its card is shown with, and which of the signals below nobody hears (for the wiring's check).
    [[nodiscard]] SlotInventory slotInventory() const;

    // Above the bar by 12 pt (below it when that passes the top), kept 12 pt inside the visible frame.
    [[nodiscard]] static QRectF defaultDestFrame(const QRectF& bar, QSizeF card, const QRectF& visibleFrame);
    // The size of the card of a kind; by default the signed-out card of a returning user.
    [[nodiscard]] static QSizeF measureCard(
        const UserDefaults& defaults, const QVHintKind& kind = QVHintKind::signedOut(true));

Q_SIGNALS:
    // A hint starts to grow (not a replacement of the one on screen).
    void aboutToOpen();
    // The growing hint has taken the bar's place: the bar must go.
    void barTakenOver();
    // The hint folded away: a bar it took may come back. A dismissal's completion runs after this.
    void closed();
    // The user asked to sign in from the signed-out card.
    void signInRequested();

private:
    void startCountdown(std::optional<double> seconds);
    void scheduleRing();
    void endHint();
    // The presenter's card is gone: the owner is told, then the dismissal's completion runs if one waits.
    void cardClosed();

    Clock& m_clock;
    Scheduler& m_scheduler;
    std::unique_ptr<HUDCardPresenter> m_presenter;
    std::optional<QVHintKind> m_kind;
    Scheduler::Token m_ringTimer = 0;
    std::optional<QDateTime> m_scadenza;
    std::optional<double> m_restante;
    std::optional<double> m_durataTotale;
    // What a dismissal asked to run after the close.
    std::function<void()> m_afterClose;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
