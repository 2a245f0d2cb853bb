/*
 * Turns hot key registrations into bindings of the GlobalShortcuts portal and passes the desktop's
 * key signals on as pressed and released. Registering only records what is wanted and starts a
 * zero timer; bind() then opens a session, and response() carries the work on step by step from
 * the portal's answers. Wanted and bound shortcuts are kept in two maps, and the difference
 * between them decides whether a session is needed. keyEvent() accepts signals for the current
 * session only, and a set of held ids keeps presses and releases paired.
 */
#include "platform/GlobalHotKeys.h"

#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/LinuxFacilities.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <map>
#include <set>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Shortcut {
    QString id;
    QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;
} // namespace

// Q_DECLARE_METATYPE has to stand at global scope, which is why the unnamed namespace is closed
// before it and opened again after it.
Q_DECLARE_METATYPE(Shortcut)

namespace {
// The order of the fields is the wire format: a string followed by a map of variants, the
// structure the portal uses for a shortcut. operator>> has to read them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The name under which the desktop remembers a shortcut: 42 gives "quenvale-42". response() and
// keyEvent() match on it, so with another format the bindings a desktop already holds would no
// longer be recognised and the user would be asked again.
QString shortcutId(quint32 id)
{
    return QStringLiteral("quenvale-%1").arg(id);
}

// What the desktop's window lists for each of the program's shortcuts (the dictation key is id 1, the
// voice-to-agent key 42).
QString description(quint32 id)
{
    switch (id) {
    case 1:
        return QStringLiteral("Dettatura (tieni premuto per parlare)");
    case 42:
        return QStringLiteral("Voce all'agente");
    default:
        return QStringLiteral("Scorciatoia di Quenvale %1").arg(id);
    }
}

// The trigger the program suggests, in the desktop shortcut notation ("ALT+space"); the desktop may pick another.
std::optional<QString> preferredTrigger(quint32 macKeyCode, quint32 carbonModifiers)
{
    const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
    char name[64];
    // xkb_keysym_get_name returns a negative number for an invalid keysym, so a key without a
    // usable name ends here, and registerHotKey() reports it as unknown.
    if (!keysym || xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return std::nullopt;
    QStringList parts;
    // Modifiers come first and in a fixed order, the key last: Control and Shift with the space
    // key give "CTRL+SHIFT+space". The fixed order also matters to bind(), which compares triggers
    // as text.
    const quint32 x11 = KeyTable::x11ModifiersForCarbon(carbonModifiers);
    if (x11 & KeyTable::x11Control)
        parts << QStringLiteral("CTRL");
    if (x11 & KeyTable::x11Alt)
        parts << QStringLiteral("ALT");
    if (x11 & KeyTable::x11Shift)
        parts << QStringLiteral("SHIFT");
    if (x11 & KeyTable::x11Super)
        parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}

// The program's shortcuts through the desktop portal (KDE Plasma, and any desktop that implements it): the
// desktop binds them, asking the user the first time, and tells their presses (Activated) and releases
// (Deactivated), so holding the key works. A later start finds them bound already (ListShortcuts) and asks
// nothing. The session is opened again whenever the shortcuts change, or the portal comes back.
class PortalGlobalShortcuts final : public GlobalHotKeys {
public:
    explicit PortalGlobalShortcuts(QDBusConnection bus)
        : m_bus(std::move(bus))
        , m_responses([this](const QDBusMessage& m) { response(m); })
        , m_keys([this](const QDBusMessage& m) { keyEvent(m); })
        , m_watcher(DesktopPortal::service, m_bus,
              QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForRegistration)
    {
        // BindShortcuts carries the list inside a QVariant, which Qt can marshal only for
        // registered types; the signature of the list is built from that of its element, so both
        // are registered.
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<Shortcuts>();
        // Both signals arrive in keyEvent(), which tells them apart by the member name of the
        // message.
        m_keys.listen(m_bus, DesktopPortal::path, kInterface, QStringLiteral("Activated"));
        m_keys.listen(m_bus, DesktopPortal::path, kInterface, QStringLiteral("Deactivated"));
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            qv::log(QStringLiteral("scorciatoie del portale: il portale è uscito dal bus"));
            // m_wanted is kept, since it is what gets bound when the portal returns. m_bound has
            // to be emptied: if it still equalled m_wanted, bind() would see nothing to do and the
            // keys would stay dead.
            m_present = false;
            releaseHeld();
            m_session.clear();
            m_bound.clear();
        });
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            m_present = true;
            scheduleBinding();
        });
        m_bindLater.setSingleShot(true);
        m_bindLater.setInterval(0); // registrations made together are bound together
        QObject::connect(&m_bindLater, &QTimer::timeout, this, [this] { bind(); });
    }

    ~PortalGlobalShortcuts() override
    {
        // After the application is gone the bus is too; the portal closes the session when the connection drops.
        if (!m_session.isEmpty() && QCoreApplication::instance())
            call(m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"), {});
    }

    bool isAvailable() const override { return m_present; }
    bool desktopTellsBounces() const override { return true; }
    QString unavailableReason() const override
    {
        return m_present ? QString() : QStringLiteral("il portale del desktop non c'è più");
    }

    // The result says only that the wish was recorded: the desktop answers later, and a refusal
    // shows up in the log, not here. Registering an id again replaces its trigger; an unknown key
    // leaves the earlier one as it was.
    RegisterResult registerHotKey(quint32 id, quint32 macKeyCode, quint32 carbonModifiers) override
    {
        const auto trigger = preferredTrigger(macKeyCode, carbonModifiers);
        if (!trigger)
            return RegisterResult::unknownKey;
        m_wanted[id] = *trigger;
        scheduleBinding();
        return RegisterResult::registered;
    }

    void unregisterHotKey(quint32 id) override
    {
        // The desktop keeps the binding; the program stops answering it until it is registered again.
        m_wanted.erase(id);
        // A key unregistered while held gets its release now, because keyEvent() ignores ids that
        // are no longer wanted and the later Deactivated would be lost.
        if (m_held.erase(id))
            Q_EMIT released(id);
    }

private:
    // Starting a running timer restarts it, so registering ids 1 and 42 in the same turn of the
    // event loop leads to one bind() that sees both.
    void scheduleBinding() { m_bindLater.start(); }

    void bind()
    {
        // The maps are compared with their triggers, so a changed key counts as a change too. An
        // id unregistered and then registered with the same trigger, with no binding in between,
        // makes them equal again and costs no new session.
        if (!m_present || m_wanted.empty() || m_wanted == m_bound)
            return;
        if (!m_session.isEmpty()) {
            // Bound once per session: a change opens a new one.
            call(m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"), {});
            m_session.clear();
        }
        // Nothing counts as bound until the desktop has answered. If a step fails the map stays
        // empty, so the next registration gets past the check above and tries again.
        m_bound.clear();
        const QString token = DesktopPortal::newToken();
        // This token names the session, the other one the request. It is kept in a member because
        // response() may need it to work out the session's path.
        m_sessionToken = DesktopPortal::newToken();
        request(Step::create, token, QStringLiteral("CreateSession"),
            { QVariantMap { { QStringLiteral("handle_token"), token },
                { QStringLiteral("session_handle_token"), m_sessionToken } } });
    }

    // The order of a binding: create leads to list, and list leads to bind only when the desktop
    // does not already know the wanted shortcuts.
    enum class Step { create, list, bind };

    void request(Step step, const QString& token, const QString& method, const QVariantList& args)
    {
        const QString path = DesktopPortal::requestPath(m_bus, token);
        // The step is recorded and the listening begun before the call goes out, because the
        // Response may come before the method's own reply. That works because the request's path
        // can be computed from the token beforehand.
        m_pending[path] = step;
        m_responses.listen(m_bus, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        auto* watcher = new QDBusPendingCallWatcher(call(DesktopPortal::path, kInterface, method, args), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, path] {
            watcher->deleteLater();
            // A good reply means only that the request was accepted; its entry stays in m_pending
            // until the Response brings the result. After an error no result is expected, so the
            // entry is removed.
            if (!watcher->isError())
                return;
            qv::log(QStringLiteral("scorciatoie del portale: %1 fallita (%2)").arg(method, watcher->error().message()));
            m_pending.erase(path);
        });
    }

    QDBusPendingCall call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(DesktopPortal::service, path, interface, method);
        message.setArguments(args);
        // The five seconds limit the method's reply, not the user's decision, which comes later as
        // a Response signal. The call is asynchronous, so the event loop keeps running meanwhile.
        return m_bus.asyncCall(message, 5000);
    }

    void response(const QDBusMessage& message)
    {
        const auto it = m_pending.find(message.path());
        if (it == m_pending.end() || message.arguments().size() < 2)
            return;
        const Step step = it->second;
        // The entry goes before the next step starts, so a second Response on the same path finds
        // nothing to continue.
        m_pending.erase(it);
        m_responses.stopListening(
            m_bus, message.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        const uint code = message.arguments().at(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
        // Zero is success. Larger codes are capped at 2 before the conversion to Outcome, so a 7
        // is described like a 2. The chain ends here with m_bound still empty.
        if (code != 0) {
            qv::log(QStringLiteral("scorciatoie del portale: %1")
                        .arg(DesktopPortal::describe(
                            DesktopPortal::Outcome(std::min(code, 2u)), QStringLiteral("tasto di dettatura"))));
            return;
        }
        switch (step) {
        case Step::create: {
            const QString session = DesktopPortal::pathValue(results.value(QStringLiteral("session_handle")));
            // If the answer holds no session path, it is derived from the token that bind() sent.
            m_session = session.isEmpty() ? DesktopPortal::sessionPath(m_bus, m_sessionToken) : session;
            const QString token = DesktopPortal::newToken();
            request(Step::list, token, QStringLiteral("ListShortcuts"),
                { QVariant::fromValue(QDBusObjectPath(m_session)),
                    QVariantMap { { QStringLiteral("handle_token"), token } } });
            break;
        }
        case Step::list:
        case Step::bind: {
            std::map<quint32, QString> bound;
            const Shortcuts shortcuts = qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts")));
            for (const Shortcut& s : shortcuts)
                for (const auto& [id, trigger] : m_wanted)
                    if (s.id == shortcutId(id))
                        bound[id] = trigger;
            // With 1 and 42 wanted and only "quenvale-1" listed, the maps differ and both are
            // sent, not just the missing one, as a session is bound in a single call.
            if (step == Step::list && bound != m_wanted) {
                Shortcuts wanted;
                for (const auto& [id, trigger] : m_wanted)
                    wanted.append({ shortcutId(id),
                        { { QStringLiteral("description"), description(id) },
                            { QStringLiteral("preferred_trigger"), trigger } } });
                const QString token = DesktopPortal::newToken();
                request(Step::bind, token, QStringLiteral("BindShortcuts"),
                    { QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(wanted), QString(),
                        QVariantMap { { QStringLiteral("handle_token"), token } } });
                break;
            }
            m_bound = bound;
            qv::log(QStringLiteral("scorciatoie del portale: legate, %1%2")
                        .arg(bound.size())
                        .arg(step == Step::list ? QStringLiteral(" (ricordate dal desktop)") : QString()));
            if (m_bound != m_wanted)
                scheduleBinding(); // registrations changed while the desktop answered
            break;
        }
        }
    }

    void keyEvent(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        // The first argument is the session's path, so late signals from a session that bind() has
        // replaced are dropped here.
        if (args.size() < 2 || m_session.isEmpty() || DesktopPortal::pathValue(args.at(0)) != m_session)
            return;
        const QString shortcut = args.at(1).toString();
        for (const auto& [id, trigger] : m_wanted) {
            if (shortcut != shortcutId(id))
                continue;
            if (message.member() == QStringLiteral("Activated")) {
                if (m_held.insert(id).second) // a desktop repeating the press while held gives one press
                    Q_EMIT pressed(id);
            } else if (m_held.erase(id)) {
                // A release without a recorded press is not passed on, for instance one that
                // follows releaseHeld().
                Q_EMIT released(id);
            }
        }
    }

    // A key held when the portal left would never be released otherwise.
    void releaseHeld()
    {
        // The set is emptied before the first signal goes out, so a receiver that calls
        // unregisterHotKey() does not cause a second release, and the loop runs over its own copy.
        for (const quint32 id : std::exchange(m_held, {}))
            Q_EMIT released(id);
    }

    QDBusConnection m_bus;
    DesktopPortal::SignalRelay m_responses;
    DesktopPortal::SignalRelay m_keys;
    QDBusServiceWatcher m_watcher;
    QTimer m_bindLater;
    // Starts true because makePortalGlobalShortcuts() builds the object only after finding the
    // portal's interface on the bus.
    bool m_present = true;
    QString m_session;
    QString m_sessionToken;
    std::map<quint32, QString> m_wanted; // id → preferred trigger
    std::map<quint32, QString> m_bound;
    std::set<quint32> m_held;
    std::map<QString, Step> m_pending; // request path → what its answer continues
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<GlobalHotKeys> makePortalGlobalShortcuts(const QDBusConnection& bus, QString* error)
{
    if (!DesktopPortal::offers(bus, kInterface, error))
        return nullptr;
    return std::make_shared<PortalGlobalShortcuts>(bus);
}

} // namespace LinuxFacilities
