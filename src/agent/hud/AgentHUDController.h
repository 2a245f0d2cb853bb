#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentHUDModel.h"
#include "agent/hud/AgentHUDRender.h"
#include "agent/terminal/LockedValue.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AgentTerminalTyping;
class Clock;

// Turns the agent sessions into the card on screen and the user's clicks, keys and spoken answers
// into hook replies and keys typed into the agent's terminal. Main thread only; the typing runs on a
// worker thread and comes back through the main thread.
class AgentHUDController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentHUDController)
public:
    AgentHUDController(AgentSessionStore& store, const Clock& clock, std::shared_ptr<AgentTerminalTyping> typer,
        QObject* parent = nullptr);
    ~AgentHUDController() override;

    // Replaceable operations: where the card goes, how a terminal comes to the front, the clipboard.
    std::function<void(const AgentHUDRender&)> showCard;
    std::function<void()> closeCard;
    std::function<void(const QString&)> copyText;
    // The user's home folder for the Focus probe.
    QString homeFolder;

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

    [[nodiscard]] const AgentHUDModel& model() const { return m_model; }
    [[nodiscard]] AgentHUDModel& model() { return m_model; }
    [[nodiscard]] const AgentHUDState& lastState() const { return m_lastState; }
    [[nodiscard]] std::optional<QString> transientHint() const { return m_transientHint; }
    [[nodiscard]] std::optional<TerminalIdentity> lastTerminal(const QString& sessionID) const;
    [[nodiscard]] bool isStillWaiting(const QString& requestID) const;
    [[nodiscard]] bool waitingCardInBar() const { return m_waitingCardInBar.load(); }
    [[nodiscard]] bool connectPromptShown() const { return m_connectPromptShown; }
    [[nodiscard]] bool typingInFlight() const { return m_inFlightRequestID.has_value(); }

    static QString logDescription(const AgentHUDState& state);

Q_SIGNALS:
    // A typed answer came back (for tests and the log).
    void typingFinished(bool succeeded);

private:
    void answerPermission(bool allow, bool explicitConfirmation);
    void answerQuestion(const QString& text);
    void answerOption(int index, const QStringList& options);
    void typeQuestionAnswer(const QString& text, int index, bool textMode);
    void answerLost();
    void playTransitionCue(const AgentHUDState& from, const AgentHUDState& to, const QDateTime& now);
    [[nodiscard]] bool soundsAllowed() const;
    QDateTime now() const;

    AgentSessionStore& m_store;
    const Clock& m_clock;
    std::shared_ptr<AgentTerminalTyping> m_typer;
    AgentHUDModel m_model;
    AgentHUDState m_lastState;
    AgentHUDState m_loggedState;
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
};
