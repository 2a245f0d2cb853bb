#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

// The desktop portal (org.freedesktop.portal.Desktop) on the session bus: requests answer later with a
// Response signal on an object whose path the caller knows before the call, so the answer cannot come
// before anyone listens.
namespace DesktopPortal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// How a request ended: the portal's own response codes, then what the program saw.
enum class Outcome { success = 0, cancelled = 1, failed = 2, noAnswer, portalGone };

struct Response {
    Outcome outcome = Outcome::noAnswer;
    QVariantMap results;
};

// A token unique in this process, for handle_token and session_handle_token.
[[nodiscard]] QString newToken();
// Where the portal puts the request (or session) made by this connection with that token.
[[nodiscard]] QString requestPath(const QDBusConnection& bus, const QString& token);
[[nodiscard]] QString sessionPath(const QDBusConnection& bus, const QString& token);

// Whether the portal answers for that interface (its version property); when not, reason says why.
[[nodiscard]] bool offers(const QDBusConnection& bus, const QString& interface, QString* reason = nullptr,
    std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));

// What the user reads when a request ended without success.
[[nodiscard]] QString describe(Outcome outcome, const QString& what);

// An object path the portal sent as either an object path or a string (versions differ).
[[nodiscard]] QString pathValue(const QVariant& value);

// Hands D-Bus signals to a function, for receivers that are not objects with slots of their own.
class SignalRelay final : public QObject {
    Q_OBJECT
public:
    explicit SignalRelay(std::function<void(const QDBusMessage&)> handler, QObject* parent = nullptr)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }
    // Relays that signal of the portal's object at path to the handler.
    bool listen(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name);
    void stopListening(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name);

public Q_SLOTS:
    void receive(const QDBusMessage& message) { m_handler(message); }

private:
    std::function<void(const QDBusMessage&)> m_handler;
};

// Collects Response signals for threads that wait on them. Lives on a thread with an event loop (the
// signals are delivered there); wait() is called from any other thread.
class ResponseWaiter final : public QObject {
    Q_OBJECT
public:
    explicit ResponseWaiter(QDBusConnection bus);
    // Listens on the request path before the call that makes it.
    [[nodiscard]] bool listen(const QString& requestPath);
    void forget(const QString& requestPath);
    // The response on that path; noAnswer past the deadline, portalGone once abandon() was called.
    Response wait(const QString& requestPath, std::chrono::milliseconds deadline);
    // The portal left the bus: every wait ends now, and later ones at once until reset().
    void abandon();
    void reset();
    [[nodiscard]] bool watchSession(const QString& sessionPath);

Q_SIGNALS:
    // On this object's thread: a session watched with watchSession() was closed by the portal.
    void sessionClosed();

public Q_SLOTS:
    void response(const QDBusMessage& message);
    void closed(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<QString, std::optional<Response>> m_responses;
    bool m_gone = false;
};

} // namespace DesktopPortal
