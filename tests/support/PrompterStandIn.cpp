/*
 * Takes the place of the GNOME keyring's system prompter on a private bus, so that the test
 * decides what becomes of a password question. State handles the keyring's calls on a thread of
 * its own: it replies to the call, then sends PromptReady to the callback object named in the
 * first argument. A question is dismissed at once or kept open until dismissOpen() or
 * StopPrompting. The test's thread shares the answer, the count and the open questions with it
 * under one mutex.
 */
#include "support/PrompterStandIn.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QUuid>
#include <QVariantMap>

#include <mutex>
#include <vector>

namespace {
const QString kService = QStringLiteral("org.gnome.keyring.SystemPrompter");
const QString kPath = QStringLiteral("/org/gnome/keyring/Prompter");
const QString kInterface = QStringLiteral("org.gnome.keyring.internal.Prompter");
const QString kCallback = QStringLiteral("org.gnome.keyring.internal.Prompter.Callback");
} // namespace

class PrompterStandIn::State final : public QDBusVirtualObject {
public:
    explicit State(QDBusConnection connection)
        : bus(std::move(connection))
    {
    }

    struct Caller {
        QString service;
        QString path;
    };

    QDBusConnection bus;
    // Guards answer, prompts and open. It is not recursive, and both callers of ready() already
    // hold it, so ready() must not lock it.
    mutable std::mutex mutex;
    Answer answer = Answer::dismiss;
    int prompts = 0;
    std::vector<Caller> open;

    QString introspect(const QString&) const override { return {}; }

    // The prompter speaks to the keyring through the callback object the keyring registered for the prompt.
    void ready(const Caller& caller, const QString& reply)
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(caller.service, caller.path, kCallback, QStringLiteral("PromptReady"));
        call << reply << QVariantMap() << QString();
        // Sends without waiting for an answer, so the mutex is not held while the keyring works.
        bus.send(call);
    }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override
    {
        if (call.path() != kPath || call.interface() != kInterface)
            return false;
        std::lock_guard guard(mutex);
        const QVariantList args = call.arguments();
        // On a received call service() is the sender's bus name. Together with the callback path
        // it tells apart two prompts of the same client.
        const Caller caller { call.service(),
            args.isEmpty() ? QString() : qdbus_cast<QDBusObjectPath>(args.at(0)).path() };
        // The reply goes out before any PromptReady, so the keyring sees its own call finished
        // before the callback arrives.
        bus.send(call.createReply());
        const QString member = call.member();
        if (member == QStringLiteral("BeginPrompting")) {
            // The window opens: ready for its first question.
            ++prompts;
            ready(caller, QString());
        } else if (member == QStringLiteral("PerformPrompt")) {
            if (answer == Answer::dismiss)
                ready(caller, QStringLiteral("no"));
            else
                open.push_back(caller);
        } else if (member == QStringLiteral("StopPrompting")) {
            std::erase_if(open, [&](const Caller& c) { return c.service == caller.service && c.path == caller.path; });
        }
        return true;
    }
};

PrompterStandIn::PrompterStandIn(const QString& busAddress)
    : m_connectionName(QStringLiteral("prompter-stand-in-") + QUuid::createUuid().toString(QUuid::Id128))
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected()) {
        m_error = QStringLiteral("cannot reach the private bus: ") + bus.lastError().message();
        return;
    }
    m_state = std::make_unique<State>(bus);
    // Registered where it was made (the bus gives it a helper of its own), then moved with that helper.
    const bool registered = bus.registerVirtualObject(kPath, m_state.get(), QDBusConnection::SingleNode);
    m_thread = std::make_unique<QThread>();
    m_state->moveToThread(m_thread.get());
    m_thread->start();
    // The name is asked for last: whoever finds it on the bus finds the object registered and its
    // thread started.
    if (!registered)
        m_error = QStringLiteral("cannot register the prompter's object");
    else if (!bus.registerService(kService))
        m_error = QStringLiteral("cannot own ") + kService;
}

PrompterStandIn::~PrompterStandIn()
{
    if (m_state && m_state->bus.isConnected()) {
        m_state->bus.unregisterService(kService);
        m_state->bus.unregisterObject(kPath);
    }
    // Once the thread has ended, no call can be running in State, so it can be destroyed from this
    // thread.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    m_state.reset(); // its copy of the connection would keep it open
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool PrompterStandIn::isRunning() const
{
    return m_error.isEmpty() && m_state && m_state->bus.isConnected();
}

void PrompterStandIn::setAnswer(Answer answer)
{
    // There is no State when the bus could not be reached, so isRunning() has to be asked first. A
    // new answer counts for later questions; those already open stay open.
    std::lock_guard guard(m_state->mutex);
    m_state->answer = answer;
}

int PrompterStandIn::prompts() const
{
    std::lock_guard guard(m_state->mutex);
    // Counts BeginPrompting calls, not questions: one prompt that asks twice adds 1.
    return m_state->prompts;
}

int PrompterStandIn::openQuestions() const
{
    std::lock_guard guard(m_state->mutex);
    return int(m_state->open.size());
}

void PrompterStandIn::dismissOpen()
{
    std::lock_guard guard(m_state->mutex);
    for (const State::Caller& caller : m_state->open)
        m_state->ready(caller, QStringLiteral("no"));
    m_state->open.clear();
}
