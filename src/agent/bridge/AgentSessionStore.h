#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/bridge/AgentProcessLiveness.h"
#include "agent/bridge/AgentSessionAnswerer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// The store of agent sessions seen in this run. Main thread only: the bridge reaches it through
// synchronous main-thread steps, and waiters are called on the main thread.
class AgentSessionStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSessionStore)
public:
    struct State {
        enum class Kind { waitingPermission, waitingQuestion, done, idle, working, needsInput, closed };
        Kind kind = Kind::idle;
        QString tool; // waitingPermission
        QString summary; // waitingPermission
        QString requestID; // waitingPermission, waitingQuestion
        QList<AgentQuestion> questions; // waitingQuestion
        QString digest; // done
        std::optional<QString> detail; // done

        static State of(Kind kind) { return State { kind, {}, {}, {}, {}, {}, {} }; }
        static State waitingPermission(QString tool, QString summary, QString requestID);
        static State waitingQuestion(QList<AgentQuestion> questions, QString requestID);
        static State done(QString digest, std::optional<QString> detail);
        [[nodiscard]] bool isWaiting() const
        {
            return kind == Kind::waitingPermission || kind == Kind::waitingQuestion;
        }
        bool operator==(const State&) const = default;
    };

    struct Session {
        QString id;
        AgentKind agent = AgentKind::claude;
        QString cwd;
        TerminalIdentity terminal;
        State state;
        QString lastDigest;
        QDateTime startedAt;
        QDateTime lastEventAt;
        // The agent process's start time as its hook reported it, when known.
        std::optional<QString> processStart;
        bool operator==(const Session&) const = default;
    };

    struct Pending {
        QString requestID;
        QString sessionID;
        AgentEvent event;
        bool operator==(const Pending&) const = default;
    };

    using Waiter = std::function<void(const std::optional<AgentAnswer>&)>;

    // clock: the sessions' times; liveness: whether an agent's process still runs (none: the Null one, which closes
    // no session).
    AgentSessionStore(
        const Clock& clock, std::shared_ptr<const AgentProcessLiveness> liveness, QObject* parent = nullptr);

    [[nodiscard]] const QList<Session>& sessions() const { return m_sessions; }

    // Works out what handleAgentEvent and the card need of a permission request (its summary and
    // verdict). Any thread; the bridge runs it before the event reaches the main thread.
    static void prepare(AgentEvent& event);
    // Folds the event into its session; a permission request returns its Pending.
    std::optional<Pending> handleAgentEvent(const AgentEvent& event);
    // Registers the bridge's waiter for a held request (same main-thread step as handleAgentEvent).
    void setWaiter(const QString& requestID, Waiter waiter);
    [[nodiscard]] bool hasWaiter(const QString& requestID) const { return m_waiters.contains(requestID); }
    [[nodiscard]] QList<QString> waiterIDs() const { return m_waiters.keys(); }
    [[nodiscard]] std::optional<AgentEvent> pendingEvent(const QString& requestID) const;

    // Delivers the answer; false when nobody waits on the id (no session changes then).
    bool answer(const QString& requestID, const AgentAnswer& answer);
    void expireRequest(const QString& requestID);
    // Whether something can answer a held permission request (the agent card, when it is shown).
    // Without one the bridge holds nothing; going away releases every held request with nothing.
    [[nodiscard]] bool hasAnswerer() const { return m_answererConnected; }
    // An answerer comes: of every session's requests, or of those it answers (a request of any other session is not
    // held; once the answerer is gone, none is).
    void connectAnswerer();
    void connectAnswerer(std::weak_ptr<const AgentSessionAnswerer> answerer);
    void disconnectAnswerer();
    [[nodiscard]] bool canAnswer(const QString& sessionID) const;
    void cancelSessionRequest(const QString& sessionID);
    void markQuestionAnswered(const QString& sessionID);
    QStringList closeVanishedSessions();
    [[nodiscard]] std::optional<Session> session(const QString& sessionID) const;
    [[nodiscard]] QList<Session> openSessions() const;
    void upsert(const Session& session);
    void reset();
    QString nextRequestID();

    [[nodiscard]] const Clock& clock() const { return m_clock; }
    [[nodiscard]] const AgentProcessLiveness& liveness() const { return *m_liveness; }

Q_SIGNALS:
    // One session was added or changed (before sessionsChanged).
    void sessionChanged(const AgentSessionStore::Session& session);
    // An event was folded into its session; a permission request comes with its Pending.
    void eventHandled(const AgentEvent& event, const std::optional<AgentSessionStore::Pending>& pending);
    // The session list changed (after each upsert and after a reset).
    void sessionsChanged();

private:
    QDateTime now() const;
    void backToWorking(const QString& requestID);
    // Ends a held request with nothing: the agent's own prompt takes over.
    void releaseRequest(const QString& requestID);

    QList<Session> m_sessions;
    QHash<QString, Waiter> m_waiters;
    QHash<QString, AgentEvent> m_pendingEvents;
    int m_counter = 0;
    bool m_answererConnected = false;
    // Unset: the answerer answers every session.
    std::optional<std::weak_ptr<const AgentSessionAnswerer>> m_answerer;
    const Clock& m_clock;
    const std::shared_ptr<const AgentProcessLiveness> m_liveness;
};
