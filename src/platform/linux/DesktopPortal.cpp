/*
 * Builds the object paths of portal requests and sessions, checks which interfaces the portal
 * offers, and turns its D-Bus signals into calls or waitable answers. A caller makes a token,
 * derives the request path from it, calls listen() on that path, sends its request, blocks in
 * wait() and finally calls forget(). The signal slot and the waiting threads meet in a map keyed
 * by request path, guarded by one mutex together with the flag that says the portal is gone.
 */
#include "platform/linux/DesktopPortal.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <atomic>

namespace DesktopPortal {

QString newToken()
{
    // Atomic, so threads asking at the same time get different numbers; in process 1234 the first
    // token is quenvale1234_1.
    static std::atomic<unsigned> counter = 0;
    return QStringLiteral("quenvale%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

namespace {
// The sender part of a request path: the unique name without its colon, dots as underscores.
QString senderPart(const QDBusConnection& bus)
{
    // A unique name such as :1.42 becomes 1_42, because an object path element admits neither
    // colons nor dots.
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

QString requestPath(const QDBusConnection& bus, const QString& token)
{
    return path + QStringLiteral("/request/") + senderPart(bus) + QLatin1Char('/') + token;
}

QString sessionPath(const QDBusConnection& bus, const QString& token)
{
    return path + QStringLiteral("/session/") + senderPart(bus) + QLatin1Char('/') + token;
}

bool offers(const QDBusConnection& bus, const QString& interface, QString* reason, std::chrono::milliseconds deadline)
{
    if (!bus.isConnected()) {
        if (reason)
            *reason = QStringLiteral("nessun bus di sessione");
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    // Blocks the calling thread until the answer or the deadline. An error reply and a version of
    // 0 both count as not offered, and the reason tells them apart.
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, int(deadline.count()));
    if (reply.isValid() && reply.value().variant().toUInt() > 0)
        return true;
    if (reason)
        *reason = QStringLiteral("il portale del desktop non offre %1 (%2)")
                      .arg(interface, reply.isValid() ? QStringLiteral("versione 0") : reply.error().message());
    return false;
}

QString describe(Outcome outcome, const QString& what)
{
    switch (outcome) {
    case Outcome::success:
        return {};
    case Outcome::cancelled:
        return QStringLiteral("%1: permesso negato nella finestra del desktop").arg(what);
    case Outcome::failed:
        return QStringLiteral("%1: il portale del desktop ha rifiutato la richiesta").arg(what);
    case Outcome::noAnswer:
        return QStringLiteral("%1: il portale del desktop non ha risposto in tempo").arg(what);
    case Outcome::portalGone:
        return QStringLiteral("%1: il portale del desktop non c'è più").arg(what);
    }
    // Reached only by a value outside the enumerators, as the switch has no default.
    return {};
}

QString pathValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

bool SignalRelay::listen(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
{
    // The parameter path hides the namespace's constant of the same name, while service is still
    // the portal's. The copy of the connection is there because connect() is not const; copies
    // share the same underlying connection.
    return QDBusConnection(bus).connect(service, path, interface, name, this, SLOT(receive(QDBusMessage)));
}

void SignalRelay::stopListening(
    const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
{
    QDBusConnection(bus).disconnect(service, path, interface, name, this, SLOT(receive(QDBusMessage)));
}

ResponseWaiter::ResponseWaiter(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool ResponseWaiter::listen(const QString& requestPath)
{
    {
        // The entry must exist before the signal is connected, since response() drops answers for
        // paths not in the map. Resetting it also clears an answer left from an earlier use of the
        // path.
        std::lock_guard lock(m_mutex);
        m_responses[requestPath].reset();
    }
    return m_bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
}

void ResponseWaiter::forget(const QString& requestPath)
{
    m_bus.disconnect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
        this, SLOT(response(QDBusMessage)));
    std::lock_guard lock(m_mutex);
    m_responses.erase(requestPath);
}

Response ResponseWaiter::wait(const QString& requestPath, std::chrono::milliseconds deadline)
{
    std::unique_lock lock(m_mutex);
    // Looks the path up afresh at each wake-up: the mutex is released during the wait, so the map
    // may have changed.
    const auto answered = [&] {
        const auto it = m_responses.find(requestPath);
        return m_gone || (it != m_responses.end() && it->second);
    };
    m_changed.wait_for(lock, deadline, answered);
    // An answer that did arrive wins over the portal having gone. It is copied out and stays in
    // the map until forget().
    const auto it = m_responses.find(requestPath);
    if (it != m_responses.end() && it->second)
        return *it->second;
    return { m_gone ? Outcome::portalGone : Outcome::noAnswer, {} };
}

void ResponseWaiter::abandon()
{
    std::lock_guard lock(m_mutex);
    // Set under the mutex, so a waiter cannot miss it between testing its condition and going to
    // sleep.
    m_gone = true;
    m_changed.notify_all();
}

void ResponseWaiter::reset()
{
    std::lock_guard lock(m_mutex);
    m_gone = false;
}

bool ResponseWaiter::watchSession(const QString& sessionPath)
{
    return m_bus.connect(service, sessionPath, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Closed"), this, SLOT(closed(QDBusMessage)));
}

void ResponseWaiter::closed(const QDBusMessage&)
{
    Q_EMIT sessionClosed();
}

void ResponseWaiter::response(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2)
        return;
    // Codes 0, 1 and 2 match the first three outcomes; a larger one, say 3, becomes failed rather
    // than being mistaken for noAnswer.
    const uint code = args.at(0).toUInt();
    Response answer { code <= 2 ? Outcome(code) : Outcome::failed, {} };
    answer.results = qdbus_cast<QVariantMap>(args.at(1));
    std::lock_guard lock(m_mutex);
    // The signal comes from the request object itself, so its path is the key; one already
    // forgotten is ignored.
    const auto it = m_responses.find(message.path());
    if (it == m_responses.end())
        return;
    it->second = std::move(answer);
    m_changed.notify_all();
}

} // namespace DesktopPortal
