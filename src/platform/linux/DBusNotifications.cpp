#include "platform/DesktopNotifications.h"
#include "platform/linux/LinuxFacilities.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Notify calls go out one at a time: the next one must carry the id the server gave the last, or the two would
// stack. A message that arrives meanwhile waits, and only the newest waiting one is sent.
class DBusNotifications final : public QObject, public DesktopNotifications {
public:
    explicit DBusNotifications(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    bool isAvailable() const override { return m_bus.isConnected(); }
    QString unavailableReason() const override
    {
        return m_bus.isConnected() ? QString() : QStringLiteral("bus di sessione non raggiungibile");
    }

    void show(const QString& title, const QString& message) override
    {
        m_withdrawWaiting = false;
        m_waiting = std::pair { title, message };
        if (!m_inFlight)
            sendWaiting();
    }

    void withdraw() override
    {
        m_waiting.reset();
        // The id of a message still on its way is known only once the server answers.
        if (m_inFlight) {
            m_withdrawWaiting = true;
            return;
        }
        closeLast();
    }

private:
    void closeLast()
    {
        if (m_lastId == 0)
            return;
        QDBusMessage call
            = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
        call << m_lastId;
        // A later message starts a new notification instead of replacing the closed one.
        m_lastId = 0;
        m_bus.asyncCall(call, 5000);
    }

    void sendWaiting()
    {
        if (!m_waiting)
            return;
        const auto [title, message] = *m_waiting;
        m_waiting.reset();
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        call << QStringLiteral("Quenvale") << m_lastId << QStringLiteral("quenvale") << title << message
             << QStringList() << QVariantMap() << qint32(-1);
        m_inFlight = true;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<quint32> reply = *finished;
            m_inFlight = false;
            if (reply.isError())
                qv::log(QStringLiteral("notifiche: invio fallito (%1)").arg(reply.error().message()));
            else
                m_lastId = reply.value();
            if (std::exchange(m_withdrawWaiting, false))
                closeLast();
            sendWaiting();
        });
    }

    QDBusConnection m_bus;
    quint32 m_lastId = 0;
    bool m_inFlight = false;
    bool m_withdrawWaiting = false;
    std::optional<std::pair<QString, QString>> m_waiting;
};

} // namespace

namespace LinuxFacilities {

std::shared_ptr<DesktopNotifications> makeDBusNotifications(QString* error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("bus di sessione non raggiungibile");
        return nullptr;
    }
    return std::make_shared<DBusNotifications>(bus);
}

} // namespace LinuxFacilities
