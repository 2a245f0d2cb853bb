/*
 * Answers portal calls on a private bus through one virtual object that covers the portal's path
 * and the paths below it. A client creates a session, selects devices and starts it before sending
 * keys, or lists and binds shortcuts on a session of its own. State handles these calls on a
 * worker thread and records them, while PortalStandIn's methods read the records and set the
 * answers from the test's thread, both under State's mutex. Sessions end with Close, but restore
 * tokens and bound shortcuts outlive them.
 */
#include "support/PortalStandIn.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QUuid>

#include <xkbcommon/xkbcommon.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of the shortcut arrays on the bus: a string and a property map, D-Bus signature
// (sa{sv}).
struct StandInShortcut {
    QString id;
    QVariantMap properties;
};
} // namespace

// Must stand outside the anonymous namespace, since it specialises a Qt template;
// QVariant::fromValue and the D-Bus registration need it.
Q_DECLARE_METATYPE(StandInShortcut)

namespace {
// The field order is the wire format, so it must stay the same here and in the reading operator.
QDBusArgument& operator<<(QDBusArgument& argument, const StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Makes the caller's unique bus name fit for an object path: ":1.42" becomes "1_42".
QString senderPart(const QDBusMessage& message)
{
    QString s = message.service();
    if (s.startsWith(QLatin1Char(':')))
        s.remove(0, 1);
    return s.replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

// The portal's whole state and its call handler. It is moved to the worker thread, where its calls
// are handled, so whatever the test's thread also touches is guarded by the mutex.
struct PortalStandIn::State final : QDBusVirtualObject {
    struct Session {
        bool shortcuts = false;
        bool started = false;
        bool keyboard = false;
        QString restoreToken; // handed in by SelectDevices
        uint persistMode = 0;
    };

    QDBusConnection bus;
    mutable std::mutex mutex;
    uint startResponse = 0;
    QString typed;
    int keyEvents = 0;
    int typingAsks = 0;
    int shortcutAsks = 0;
    int shortcutLists = 0;
    // Tokens handed out and not yet used; a Start that presents one takes it out.
    QSet<QString> validTokens;
    QMap<QString, QString> bound;
    QMap<QString, Session> sessions; // by path

    explicit State(QDBusConnection connection)
        : bus(std::move(connection))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    // Replies with the request object's path, then answers on it as the desktop would.
    void answer(const QDBusMessage& call, const QVariantMap& options, uint response, const QVariantMap& results)
    {
        // The path follows from the caller's name and its token, so a client can subscribe to the
        // Response before calling. For sender ":1.42" and token "t1" it ends in /request/1_42/t1.
        const QString path = kPath + QStringLiteral("/request/") + senderPart(call) + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        // The reply goes out before the signal, so the caller learns the request's path before its
        // result arrives.
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        bus.send(signal);
    }

    void fail(const QDBusMessage& call, const QString& why)
    {
        bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), why));
    }

    // Nested maps arrive as raw D-Bus arguments and need qdbus_cast. An index past the end gives
    // an empty map, so each option then reads as its default.
    static QVariantMap optionsAt(const QDBusMessage& call, int index)
    {
        const QVariantList args = call.arguments();
        return index < args.size() ? qdbus_cast<QVariantMap>(args.at(index)) : QVariantMap();
    }

    // The session handle is the first argument of the session calls. Without arguments this gives
    // an empty path, which matches no session and leads to the "no such session" error.
    static QString sessionAt(const QDBusMessage& call)
    {
        const QVariantList args = call.arguments();
        return args.isEmpty() ? QString() : qdbus_cast<QDBusObjectPath>(args.at(0)).path();
    }

    // Returning true tells Qt that the call was answered here; false leaves the error reply to Qt.
    // The lock is held throughout, so the test never sees a half-handled call.
    bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override
    {
        std::lock_guard lock(mutex);
        const QString member = call.member();
        // Whatever property is asked for, the answer is the unsigned number 1, wrapped as a
        // variant because Get returns one.
        if (call.interface() == QStringLiteral("org.freedesktop.DBus.Properties") && member == QStringLiteral("Get")) {
            bus.send(call.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // Close is addressed to the session's own path, so it must be handled before the check
        // that lets only the main path through.
        if (call.interface() == QStringLiteral("org.freedesktop.portal.Session") && member == QStringLiteral("Close")) {
            sessions.remove(call.path());
            bus.send(call.createReply());
            return true;
        }
        if (call.path() != kPath)
            return false;
        // Handled before the session lookup below, as there is no session to find yet. A caller
        // that repeats its session token gets a fresh session at the same path in place of the old
        // one.
        if (member == QStringLiteral("CreateSession")) {
            const QVariantMap options = optionsAt(call, 0);
            const QString path = kPath + QStringLiteral("/session/") + senderPart(call) + QLatin1Char('/')
                + options.value(QStringLiteral("session_handle_token")).toString();
            const bool shortcuts = call.interface() == kShortcuts;
            sessions[path] = Session { shortcuts, false, false, {}, 0 };
            // RemoteDesktop hands the session back as a string, GlobalShortcuts as an object path.
            answer(call, options, 0,
                { { QStringLiteral("session_handle"),
                    shortcuts ? QVariant::fromValue(QDBusObjectPath(path)) : QVariant(path) } });
            return true;
        }
        const QString session = sessionAt(call);
        if (!sessions.contains(session)) {
            fail(call, QStringLiteral("no such session"));
            return true;
        }
        // A reference into the map, so the changes below are kept; it holds only while no session
        // is added or removed.
        Session& s = sessions[session];
        if (member == QStringLiteral("SelectDevices")) {
            const QVariantMap options = optionsAt(call, 1);
            // Only the lowest bit counts: types 3 includes the keyboard, types 2 does not.
            s.keyboard = options.value(QStringLiteral("types")).toUInt() & 1;
            // The token is only kept here; whether it is valid is decided in Start.
            s.restoreToken = options.value(QStringLiteral("restore_token")).toString();
            s.persistMode = options.value(QStringLiteral("persist_mode")).toUInt();
            answer(call, options, 0, {});
        } else if (member == QStringLiteral("Start")) {
            const QVariantMap options = optionsAt(call, 2);
            // A token stands for one earlier yes, once.
            const bool remembered = validTokens.remove(s.restoreToken);
            const uint response = remembered ? 0 : startResponse;
            if (!remembered)
                ++typingAsks;
            QVariantMap results;
            if (response == 0) {
                s.started = true;
                results.insert(QStringLiteral("devices"), uint(s.keyboard ? 1 : 0));
                // A client that wants to be remembered gets a new token at each successful start.
                // Starting with token A returns token B; presenting A again later counts as a new
                // ask.
                if (s.persistMode != 0) {
                    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    validTokens.insert(token);
                    results.insert(QStringLiteral("restore_token"), token);
                }
            }
            answer(call, options, response, results);
        } else if (member == QStringLiteral("NotifyKeyboardKeysym")) {
            const QVariantList args = call.arguments();
            // Keys are refused until Start has succeeded. The arguments are session, options,
            // keysym and state, hence at least four.
            if (!s.started || args.size() < 4) {
                fail(call, QStringLiteral("session not started"));
                return true;
            }
            const int keysym = args.at(2).toInt();
            const uint state = args.at(3).toUInt();
            // Presses and releases both count, but only presses add text. Shift held around "A"
            // makes four events and the text "⇧A".
            ++keyEvents;
            if (state == 1) {
                if (keysym == XKB_KEY_Return)
                    typed += QLatin1Char('\n');
                else if (keysym == XKB_KEY_Tab)
                    typed += QLatin1Char('\t');
                else if (keysym == XKB_KEY_Shift_L)
                    typed += QStringLiteral("⇧");
                else {
                    const char32_t cp = xkb_keysym_to_utf32(xkb_keysym_t(keysym));
                    // A keysym that makes no character is written as its hexadecimal code, so Left
                    // appears as ⟨ff51⟩.
                    typed += cp ? QString::fromUcs4(&cp, 1) : QStringLiteral("⟨%1⟩").arg(keysym, 0, 16);
                }
            }
            bus.send(call.createReply());
        } else if (member == QStringLiteral("ListShortcuts")) {
            // Listing only reads what is kept, so it does not count as asking the user.
            ++shortcutLists;
            answer(
                call, optionsAt(call, 1), 0, { { QStringLiteral("shortcuts"), QVariant::fromValue(shortcutList()) } });
        } else if (member == QStringLiteral("BindShortcuts")) {
            ++shortcutAsks;
            const auto wanted = qdbus_cast<QList<StandInShortcut>>(call.arguments().value(1));
            // Binding adds to what is kept: an id bound before gets the new trigger, and ids not
            // named in this call stay. The answer lists them all, not just those wanted now.
            for (const StandInShortcut& w : wanted)
                bound.insert(w.id, w.properties.value(QStringLiteral("preferred_trigger")).toString());
            answer(
                call, optionsAt(call, 3), 0, { { QStringLiteral("shortcuts"), QVariant::fromValue(shortcutList()) } });
        } else {
            fail(call, QStringLiteral("not in the stand-in: ") + member);
        }
        return true;
    }

    // Needs the mutex held by the caller. The preferred trigger is handed back as the description,
    // as if the desktop had granted exactly what was asked, and entries come in id order.
    QList<StandInShortcut> shortcutList() const
    {
        QList<StandInShortcut> list;
        for (auto it = bound.begin(); it != bound.end(); ++it)
            list.append({ it.key(), { { QStringLiteral("trigger_description"), it.value() } } });
        return list;
    }

    // Runs on the test's thread, hence its own lock. The id is passed on without checking that it
    // is bound, and the timestamp is always 0.
    void shortcutSignal(const QString& name, const QString& id)
    {
        std::lock_guard lock(mutex);
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (!it->shortcuts)
                continue;
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, name);
            signal << QVariant::fromValue(QDBusObjectPath(it.key())) << id << qulonglong(0) << QVariantMap();
            bus.send(signal);
        }
    }
};

// On failure the constructor records an error instead of throwing, so a test must check
// isRunning() before using the object. If the bus cannot be reached there is no State at all, and
// the getters and setters below need one.
PortalStandIn::PortalStandIn(const QString& busAddress)
    : m_connectionName(QStringLiteral("portal-stand-in-") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Both the entry and its list must be registered before either can travel in a message.
    qDBusRegisterMetaType<StandInShortcut>();
    qDBusRegisterMetaType<QList<StandInShortcut>>();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected()) {
        m_error = QStringLiteral("cannot reach the private bus: ") + bus.lastError().message();
        return;
    }
    m_state = std::make_unique<State>(bus);
    // Registered where it was made (the bus gives it a helper of its own), then moved with that helper.
    const bool registered = bus.registerVirtualObject(kPath, m_state.get(), QDBusConnection::SubPath);
    m_thread = std::make_unique<QThread>();
    m_state->moveToThread(m_thread.get());
    m_thread->start();
    if (!registered)
        m_error = QStringLiteral("cannot register the portal's object");
    else if (!bus.registerService(kService))
        m_error = QStringLiteral("cannot own ") + kService;
}

// The order matters: leave the bus so that no new calls come, end the thread, and only then delete
// State, which must not go while its thread could still be handling a call.
PortalStandIn::~PortalStandIn()
{
    leave();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    m_state.reset(); // its copy of the connection would keep it open
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool PortalStandIn::isRunning() const
{
    return m_error.isEmpty() && m_state && m_state->bus.isConnected();
}

// Applies to later Start calls that bring no valid restore token.
void PortalStandIn::setStartResponse(uint response)
{
    std::lock_guard lock(m_state->mutex);
    m_state->startResponse = response;
}

QString PortalStandIn::typed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->typed;
}

int PortalStandIn::keyEvents() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->keyEvents;
}

int PortalStandIn::typingAsks() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->typingAsks;
}

int PortalStandIn::shortcutAsks() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->shortcutAsks;
}

int PortalStandIn::shortcutLists() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->shortcutLists;
}

QMap<QString, QString> PortalStandIn::boundShortcuts() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->bound;
}

int PortalStandIn::openShortcutSessions() const
{
    std::lock_guard lock(m_state->mutex);
    return int(
        std::count_if(m_state->sessions.begin(), m_state->sessions.end(), [](const auto& s) { return s.shortcuts; }));
}

void PortalStandIn::activate(const QString& shortcutId)
{
    m_state->shortcutSignal(QStringLiteral("Activated"), shortcutId);
}

void PortalStandIn::deactivate(const QString& shortcutId)
{
    m_state->shortcutSignal(QStringLiteral("Deactivated"), shortcutId);
}

// Does nothing if the bus was never reached or is gone. The connection and State remain, so the
// test can still read what was recorded, and the destructor can call this again.
void PortalStandIn::leave()
{
    if (!m_state || !m_state->bus.isConnected())
        return;
    m_state->bus.unregisterService(kService);
    m_state->bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
}
