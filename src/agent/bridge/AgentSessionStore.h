#pragma once

#include "agent/bridge/AgentEvent.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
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
    // Whether the agent process still runs: (pid, reported start time) -> alive.
    using LivenessProbe = std::function<bool(qint32, const std::optional<QString>&)>;

    explicit AgentSessionStore(QObject* parent = nullptr);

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
    void setAnswererConnected(bool connected);
    // Whether the answerer shows a session's requests at all (a session the user connected); a
    // request of any other session is not held. Unset: every session.
    using Answerable = std::function<bool(const QString& sessionID)>;
    void setAnswerable(Answerable answerable) { m_answerable = std::move(answerable); }
    [[nodiscard]] bool canAnswer(const QString& sessionID) const
    {
        return m_answererConnected && (!m_answerable || m_answerable(sessionID));
    }
    void cancelSessionRequest(const QString& sessionID);
    void markQuestionAnswered(const QString& sessionID);
    QStringList closeVanishedSessions();
    [[nodiscard]] std::optional<Session> session(const QString& sessionID) const;
    [[nodiscard]] QList<Session> openSessions() const;
    void upsert(const Session& session);
    void reset();
    QString nextRequestID();

    void setClock(const Clock* clock) { m_clock = clock; }
    void setLivenessProbe(LivenessProbe probe) { m_liveness = std::move(probe); }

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
    Answerable m_answerable;
    const Clock* m_clock = nullptr;
    LivenessProbe m_liveness;
};
