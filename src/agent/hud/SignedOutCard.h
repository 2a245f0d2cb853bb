#pragma once

#include "agent/hud/QVHintKind.h"
#include "platform/Clock.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class HUDCardPresenter;

// The hint card beside the dictation bar (sign in, welcome, ready, onboarding messages) with its
// countdown ring. It draws nothing itself: the agent card's presenter and view show its render. Every
// show replaces the hint on screen. Main thread only.
class SignedOutCard final {
public:
    static constexpr std::chrono::milliseconds ringInterval { 1000 / 30 };

    explicit SignedOutCard(Clock& clock = Clock::system(), Scheduler& scheduler = Scheduler::main());
    ~SignedOutCard();
    SignedOutCard(const SignedOutCard&) = delete;
    SignedOutCard& operator=(const SignedOutCard&) = delete;

    // The owner's hooks; each may stay empty.
    std::function<void()> onSignIn;
    std::function<QRectF(const QRectF&)> barFrame;
    std::function<QRectF(QSizeF)> destFrame;
    std::function<void()> willOpen;
    std::function<void()> takeOverBar;
    std::function<void()> restoreBar;
    // The card hangs from the notch instead of sitting at the bar.
    std::function<bool()> notchCardWanted;

    void show(const QVHintKind& kind, const QRectF& anchor = {});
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

    // Above the bar by 12 pt (below it when that passes the top), kept 12 pt inside the visible frame.
    [[nodiscard]] static QRectF defaultDestFrame(const QRectF& bar, QSizeF card, const QRectF& visibleFrame);
    // The size of the card of a kind; by default the signed-out card of a returning user.
    [[nodiscard]] static QSizeF measureCard(const QVHintKind& kind = QVHintKind::signedOut(true));

private:
    void startCountdown(std::optional<double> seconds);
    void scheduleRing();
    void endHint();
    // The presenter's card is gone: the owner's hook, then the dismissal's completion if one waits.
    void cardClosed();

    Clock& m_clock;
    Scheduler& m_scheduler;
    std::unique_ptr<HUDCardPresenter> m_presenter;
    std::optional<QVHintKind> m_kind;
    Scheduler::Token m_ringTimer = 0;
    std::optional<QDateTime> m_scadenza;
    std::optional<double> m_restante;
    std::optional<double> m_durataTotale;
    // The owner's restoreBar as it was when the card showed, and what a dismissal asked to run after it.
    std::function<void()> m_restoreOnClose;
    std::function<void()> m_afterClose;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
