#pragma once

#include "core/SlotInventory.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentAlertMachine.h"
#include "agent/hud/AgentHUDModel.h"
#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentSummaryCoordinator.h"
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/AgentReplyTarget.h"
#include "agent/terminal/AgentReplyToken.h"
#include "agent/terminal/LockedValue.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AgentAlertWings;
class AgentCardPanel;
class AgentReplyRunner;
class AgentHUDDesktop;
class AgentTerminalTyping;
class NotchedScreen;
class RestingDotDisplay;
class UserDefaults;

// The hint shown after a spoken reply was copied to the clipboard, tailored to the agent's menu.
[[nodiscard]] QString clipboardFallbackHint(const AgentHUDState& state, AgentKind agent);
// The hint shown when the agent's terminal cannot be brought to the front.
[[nodiscard]] QString terminalMissingHint();

// Turns the agent sessions into the card on screen and the user's clicks, keys and spoken answers
// into hook replies and keys typed into the agent's terminal. Main thread only; the typing runs on a
// worker thread and comes back through the main thread.
class AgentHUDController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentHUDController)
public:
    // What the card acts on and asks: its panel, the notch wings, the resting dot, the desktop. An empty role
    // gets its Null implementation (logged once).
    struct Roles {
        std::shared_ptr<AgentCardPanel> card;
        std::shared_ptr<AgentAlertWings> wings;
        std::shared_ptr<RestingDotDisplay> dot;
        std::shared_ptr<AgentHUDDesktop> desktop;
        // Types the spoken replies to the open card; empty: the typer types them (none without a typer).
        std::shared_ptr<AgentReplyRunner> replies;
        // Where the notch card's summary lines come from; none: a client of the controller's own.
        std::shared_ptr<AgentSummaryRequester> summaries;
        // The roles, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    // scheduler: what times the alerts, the polls and the dot's retry (a harness's manual clock); defaults: the
    // settings store the card's sounds and hidden questions are read from and its connected sessions kept in.
    AgentHUDController(AgentSessionStore& store, const Clock& clock, std::shared_ptr<AgentTerminalTyping> typer,
        Roles roles, Scheduler& scheduler, UserDefaults& defaults, QObject* parent = nullptr);
    ~AgentHUDController() override;

    // The user's home folder for the Focus probe.
    QString homeFolder;
    [[nodiscard]] const Roles& roles() const { return m_roles; }
    // Timers and the follow-up refreshes of the alerts and the dot run only while true.
    bool drivesLiveUI = true;
    // What times the alerts, for the production-wiring check.
    [[nodiscard]] const Scheduler& scheduler() const { return m_scheduler; }

    // live: restore the stored connections and refresh once a second.
    void start(bool live);
    void stop();
    void refresh(const QDateTime& now);
    void noteAgentEvent(const AgentEvent& event, const std::optional<AgentSessionStore::Pending>& pending);

    void handleCardAction(const QString& identifier);
    void cardClicked();
    // What a dictated answer became: not for the card (type it as usual), applied, or refused (the
    // request changed while the user spoke, or the answer was unclear; the card says so).
    enum class VoiceAnswer { notTaken = 0, taken = 1, discarded = 2 };
    // A dictation starts: notes whether a card waited beside the bar and for which request.
    void captureOpenCard();
    // The dictation was cancelled or did not start.
    void forgetOpenCard();
    // The dictation began while a card waited and the card still waits: its text is the card's
    // answer. Safe from any thread.
    [[nodiscard]] bool dictationAnswersCard() const;
    // savedToHistory: the caller keeps a refused text in the history (the hint says so).
    VoiceAnswer answerByVoice(const QString& text, bool savedToHistory = false);
    void showTransientHint(const QString& text);
    void persistConnected();

    // What a dictation begun with the notch card open became.
    enum class OpenCardDictation { notMine = 0, handled = 1, stale = 2, staleShown = 3 };
    // The key of the card open under the notch, when it is a question, permission or done card.
    [[nodiscard]] std::optional<QString> openCardKey() const;
    // A dictation begun with the notch card open: typed into the agent's terminal as the reply.
    OpenCardDictation routeDictationToOpenCard(const QString& text);
    // Safe from any thread: a dictation began with the notch card open.
    [[nodiscard]] bool dictationForOpenCard() const;
    // The notch overlay: a dictation took the band from the agent alert.
    void alertPreempted();
    // Ends every alert, the open card and the dot (between harness scenarios).
    void reset();

    [[nodiscard]] const AgentHUDModel& model() const { return m_model; }
    [[nodiscard]] AgentHUDModel& model() { return m_model; }
    [[nodiscard]] const AgentHUDState& lastState() const { return m_lastState; }
    [[nodiscard]] std::optional<QString> transientHint() const { return m_transientHint; }
    [[nodiscard]] std::optional<TerminalIdentity> lastTerminal(const QString& sessionID) const;
    [[nodiscard]] bool isStillWaiting(const QString& requestID) const;
    [[nodiscard]] bool waitingCardInBar() const { return m_waitingCardInBar.load(); }
    [[nodiscard]] bool connectPromptShown() const { return m_connectPromptShown; }
    [[nodiscard]] bool typingInFlight() const { return m_inFlightRequestID.has_value(); }
    [[nodiscard]] const AgentAlertMachine& alert() const { return m_alert; }
    [[nodiscard]] AgentAlertMachine& alert() { return m_alert; }
    [[nodiscard]] const AgentNotchCardState& notchCard() const { return m_notchCard; }
    [[nodiscard]] std::optional<AgentAlertKind> shownDot() const { return m_shownDot; }
    [[nodiscard]] bool restingDotShown() const { return m_restingDotShown.load(); }
    [[nodiscard]] std::optional<QDateTime> replyHoldUntil() const { return m_replyHoldUntil; }
    [[nodiscard]] const std::optional<AgentHUDRender>& lastCardRender() const { return m_lastCardRender; }
    [[nodiscard]] AgentSummaryCoordinator& summaries() { return *m_summaries; }
    // The typer the card acts on terminals with (a harness clicks through the same one).
    [[nodiscard]] std::shared_ptr<AgentTerminalTyping> typer() const { return m_typer; }
    [[nodiscard]] const AgentSessionStore& store() const { return m_store; }
    [[nodiscard]] bool alertTimersRunning() const
    {
        return m_alertDeadline != 0 || m_alertHoverPoll != 0 || m_openExitPoll != 0;
    }
    [[nodiscard]] bool restingHoverPollRunning() const { return m_restingHoverPoll != 0; }
    [[nodiscard]] bool dotRetryScheduled() const { return m_dotRetry != 0; }

    static QString logDescription(const AgentHUDState& state);
    // The application the state's session runs in, as the desktop sees it; none for a hidden state
    // or an unknown terminal.
    [[nodiscard]] std::optional<QString> terminalAppID(const AgentHUDState& state) const;
    [[nodiscard]] bool hiddenForTerminal() const { return m_loggedHidden; }
    // The notch alerts are in use by default: the notch home (as defaults names it) on a notched screen (as the given
    // screens say) with a free band.
    static bool notchAlertsAvailable(const UserDefaults& defaults, const NotchedScreen& screens);

Q_SIGNALS:
    // A typed answer came back (for tests and the log).
    void typingFinished(bool succeeded);
    // A spoken reply to the open card finished, with the hint the card shows for it.
    void spokenReplyFinished(const AgentReplyOutcome& outcome, const QString& hint);

private:
    void answerPermission(bool allow, bool explicitConfirmation);
    void answerQuestion(const QString& text);
    void answerOption(int index, const QStringList& options);
    void typeQuestionAnswer(const QString& text, int index, bool textMode);
    void answerLost();
    void copyReply();
    void bringAgentToFront(const QString& sessionID);
    [[nodiscard]] bool alertsOn() const;
    [[nodiscard]] QPointF pointer() const;
    // The notch alerts and the card open under the notch.
    void present(const AgentHUDState& state, const AgentHUDRender& render, bool moreWaiting, const QDateTime& now);
    // The alert in the wings, or back to it from a card the pointer left.
    void showAlert(AgentAlertKind alertKind, const QDateTime& at);
    void openNotchCard(
        const AgentHUDState& state, const AgentHUDRender& render, const std::optional<QString>& key, bool moreWaiting);
    // The card the pointer left, opened again from its alert; false (and all closed) when there is none for it.
    bool reopenExitedCard();
    [[nodiscard]] std::optional<AgentHUDRender> notchRender() const;
    void rerenderOpenCard();
    AgentHUDState skipHandledRequests(
        AgentHUDState state, const QList<AgentSessionStore::Session>& sessions, const QDateTime& now);
    void forgetAlertKey(const QString& key);
    void startAlertTimers();
    void armAlertDeadline();
    void cancelAlertTimers();
    void startAlertHoverPoll();
    void startOpenExitPoll();
    void startRestingHoverPoll();
    void alertHoverTick();
    void openExitTick();
    void exitCardToAlert(const QDateTime& now);
    void reEnterWings();
    void summaryArrived();
    void closeCardPanel();
    // Whether the card gives way to the agent's terminal in front (logs a change).
    bool hidesForTerminal(const AgentHUDState& state);
    void hideForTerminal(const AgentHUDState& state, const QList<AgentSessionStore::Session>& sessions);
    // The resting dot.
    void updateRestingDot(const QList<AgentSessionStore::Session>& sessions);
    void showRestingDot(std::optional<AgentAlertKind> kind);
    void restingHoverTick();
    bool reopenFromDot(const QList<AgentSessionStore::Session>& sessions, const QDateTime& now);
    void scheduleDotRetry();
    // Spoken replies to the open card.
    void replyFinished(const AgentReplyOutcome& outcome, const QString& key, const QString& text);
    void stopStaleReply();
    void showCopyHint(const QString& hint, const std::optional<QString>& key);
    // A repeating 50 ms poll on the scheduler; the token lives in the given field.
    void repeatEvery50ms(Scheduler::Token& field, void (AgentHUDController::*tick)());
    void stopTimer(Scheduler::Token& field);
    void playTransitionCue(const AgentHUDState& from, const AgentHUDState& to, const QDateTime& now);
    [[nodiscard]] bool soundsAllowed() const;
    QDateTime now() const;

    AgentSessionStore& m_store;
    const Clock& m_clock;
    std::shared_ptr<AgentTerminalTyping> m_typer;
    Roles m_roles;
    AgentHUDModel m_model;
    // What the store asks while the card is on: the sessions the user connected.
    const std::shared_ptr<const AgentSessionAnswerer> m_answerer;
    AgentHUDState m_lastState;
    AgentHUDState m_loggedState;
    bool m_loggedHidden = false;
    QHash<QString, TerminalIdentity> m_lastTerminal;
    std::optional<QString> m_transientHint;
    std::optional<QDateTime> m_transientUntil;
    std::optional<QDateTime> m_lastNeedsYouAt;
    int m_repeatsDone = 0;
    bool m_settling = false;
    std::atomic<bool> m_waitingCardInBar = false;
    std::atomic<bool> m_waitingCardInBarAtDictationStart = false;
    std::optional<QString> m_requestAtDictationStart;
    bool m_connectPromptShown = false;
    std::optional<QString> m_inFlightRequestID;
    std::shared_ptr<LockedValue<std::optional<QString>>> m_currentWaitingRequest;
    QTimer m_tick;

    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    AgentAlertMachine m_alert;
    AgentNotchCardState m_notchCard;
    std::unique_ptr<AgentSummaryCoordinator> m_summaries;
    std::optional<AgentHUDRender> m_lastCardRender;
    bool m_exitToAlertPending = false;
    std::optional<QDateTime> m_alertFromCardInFlightSince;
    struct ExitedCard {
        AgentHUDState state;
        QString key;
        bool moreWaiting = false;
    };
    std::optional<ExitedCard> m_exitedCard;
    std::optional<AgentAlertKind> m_shownDot;
    std::atomic<bool> m_restingDotShown = false;
    Scheduler::Token m_alertDeadline = 0;
    Scheduler::Token m_alertHoverPoll = 0;
    Scheduler::Token m_openExitPoll = 0;
    Scheduler::Token m_restingHoverPoll = 0;
    Scheduler::Token m_dotRetry = 0;
    bool m_alertHoverArmed = false;
    bool m_restingHoverArmed = false;
    int m_exitNotOnScreen = 0;
    int m_exitOutside = 0;
    std::optional<QDateTime> m_replyHoldUntil;
    std::shared_ptr<AgentReplyToken> m_activeReplyToken;
    // Written on the main thread, read by the pipeline at the end of a dictation.
    LockedValue<std::optional<QString>> m_openCardKeyAtDictationStart;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_hearsStore = false;
};
