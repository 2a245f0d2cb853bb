#include "platform/SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/KeyboardFocusWatch.h"
#include "platform/Log.h"
#include "platform/StoredToken.h"
#include "platform/SyntheticInput.h"
#include "platform/Text.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/LinuxFacilities.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QThread>

#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
using namespace std::chrono_literals;
using DesktopPortal::Outcome;

const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kWhat = QStringLiteral("scrittura tramite il portale del desktop");
// Every portal call answers at once; only the user's choice in the desktop's window takes long.
constexpr auto kCallDeadline = 5s;
constexpr auto kAnswerDeadline = 120s;
constexpr uint kKeyboard = 1; // SelectDevices' device types
constexpr uint kPersistUntilRevoked = 2;

// Types through the desktop portal's remote desktop session (GNOME, KDE Plasma): a keysym per character,
// pressed and released, the compositor turning each into the focused window's input. The desktop asks the
// user once; the restore token it hands back lets later sessions (and later starts) open without asking.
// The session opens at start-up, so the question comes then rather than in the middle of a dictation.
class PortalRemoteDesktopTyper final : public SyntheticTyper {
public:
    PortalRemoteDesktopTyper(QDBusConnection bus, std::shared_ptr<StoredToken> token, std::shared_ptr<KeyboardFocus> focus)
        : m_bus(std::move(bus))
        , m_token(std::move(token))
        , m_focus(focus ? std::move(focus) : KeyboardFocus::makeNull())
    {
        m_thread.setObjectName(QStringLiteral("portale-desktop"));
        m_waiter = new DesktopPortal::ResponseWaiter(m_bus);
        m_watcher = new QDBusServiceWatcher(DesktopPortal::service, m_bus, QDBusServiceWatcher::WatchForUnregistration);
        m_waiter->moveToThread(&m_thread);
        m_watcher->moveToThread(&m_thread);
        QObject::connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, m_waiter, [this] {
            m_open = false;
            m_waiter->abandon();
            qv::log(QStringLiteral("portale del desktop: uscito dal bus, la sessione di scrittura è chiusa"));
        });
        QObject::connect(m_waiter, &DesktopPortal::ResponseWaiter::sessionClosed, m_waiter, [this] {
            m_open = false;
            qv::log(QStringLiteral("portale del desktop: il desktop ha chiuso la sessione di scrittura"));
        });
        QObject::connect(&m_thread, &QThread::finished, m_waiter, &QObject::deleteLater);
        QObject::connect(&m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
        m_thread.start();
        m_opening = std::thread([this] {
            std::lock_guard lock(m_mutex);
            // A typing that came first has opened the session already: a second one would spend the restore
            // token it was handed, and one cut short by the typer's end would leave a spent token behind.
            if (!m_stopping && !m_open)
                open();
        });
    }

    ~PortalRemoteDesktopTyper() override
    {
        m_stopping = true;
        m_waiter->abandon(); // an open() still waiting for the user gives up
        m_opening.join();
        // After the application is gone the bus is too; the portal closes the session when the connection drops.
        if (m_open && QCoreApplication::instance())
            closeSession();
        m_thread.quit();
        m_thread.wait();
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    Result typeText(const QString& text, const Options& options) override
    {
        Result result;
        const QStringList graphemes = Text::graphemes(text);
        result.graphemesTotal = graphemes.size();
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!lock.try_lock_for(kAnswerDeadline)) {
            result.error = DesktopPortal::describe(Outcome::noAnswer, kWhat);
            return result;
        }
        if (!m_open && !open()) {
            result.error = m_lastError;
            return result;
        }
        SyntheticInput::PostingScope posting;
        // The desktop hands the keys to whichever window has the focus when they arrive, and the portal answers once
        // it has them, not once a window has: nothing says where they went, nor orders them with the focus the
        // desktop tells on another channel. So the focus is asked before the first grapheme (and after a pause) and
        // again after each: a grapheme during which it moved may have reached either window and is not counted,
        // so it goes to the clipboard with the rest. A move after that reading, before the desktop delivered the keys,
        // stays unseen until the next grapheme: the portal gives no way to close that gap.
        KeyboardFocusWatch watch(*m_focus, options.ownWindowsChosen);
        for (const QString& g : graphemes) {
            if ((result.graphemesSent == 0 || options.pause.count() > 0) && !watch.allowsNext(result))
                break;
            const std::optional<QString> refused = sendGrapheme(g, options);
            if (refused) {
                result.error = *refused;
                break;
            }
            if (!watch.allowsNext(result))
                break;
            ++result.graphemesSent;
            if (options.pause.count() > 0)
                std::this_thread::sleep_for(options.pause);
        }
        return result;
    }

    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!keysym || !lock.try_lock_for(kCallDeadline) || (!m_open && !open()))
            return false;
        const std::vector<quint32> mods = KeyTable::modifierKeysymsForCarbon(carbonModifiers);
        SyntheticInput::PostingScope posting;
        bool sent = true;
        for (const quint32 m : mods)
            sent = sent && key(int(m), true);
        sent = sent && key(int(*keysym), true) && key(int(*keysym), false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            sent = key(*it, false) && sent; // every held modifier is let go, whatever failed before
        return sent;
    }

private:
    // Sends a request that answers with a Response and waits for it; the portal's answer, or why none came.
    DesktopPortal::Response request(
        const QString& method, QVariantList args, const QString& token, std::chrono::milliseconds deadline)
    {
        const QString requestPath = DesktopPortal::requestPath(m_bus, token);
        if (!m_waiter->listen(requestPath))
            return { Outcome::failed, {} };
        QDBusMessage call
            = QDBusMessage::createMethodCall(DesktopPortal::service, DesktopPortal::path, kInterface, method);
        call.setArguments(args);
        const QDBusMessage reply
            = m_bus.call(call, QDBus::Block, int(std::chrono::milliseconds(kCallDeadline).count()));
        DesktopPortal::Response response;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qv::log(QStringLiteral("portale del desktop: %1 fallita (%2)").arg(method, reply.errorMessage()));
            response.outcome = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
                ? Outcome::portalGone
                : Outcome::failed;
        } else {
            response = m_waiter->wait(requestPath, deadline);
        }
        m_waiter->forget(requestPath);
        return response;
    }

    // Creates the session, picks the keyboard and starts it; the desktop asks the user unless the stored
    // restore token stands for an earlier yes. False with m_lastError set when no session could be had.
    bool open()
    {
        m_waiter->reset();
        const auto fail = [this](Outcome outcome, const QString& step) {
            m_lastError = DesktopPortal::describe(outcome, kWhat);
            qv::log(QStringLiteral("portale del desktop: %1: %2").arg(step, m_lastError));
            return false;
        };
        QString token = DesktopPortal::newToken();
        const QString sessionToken = DesktopPortal::newToken();
        auto created = request(QStringLiteral("CreateSession"),
            { QVariantMap {
                { QStringLiteral("handle_token"), token }, { QStringLiteral("session_handle_token"), sessionToken } } },
            token, kCallDeadline);
        if (created.outcome != Outcome::success)
            return fail(created.outcome, QStringLiteral("CreateSession"));
        const QString session = DesktopPortal::pathValue(created.results.value(QStringLiteral("session_handle")));
        m_session = QDBusObjectPath(session.isEmpty() ? DesktopPortal::sessionPath(m_bus, sessionToken) : session);

        token = DesktopPortal::newToken();
        QVariantMap select { { QStringLiteral("handle_token"), token }, { QStringLiteral("types"), kKeyboard },
            { QStringLiteral("persist_mode"), kPersistUntilRevoked } };
        const QString stored = m_token->read();
        if (!stored.isEmpty())
            select.insert(QStringLiteral("restore_token"), stored);
        const auto selected = request(
            QStringLiteral("SelectDevices"), { QVariant::fromValue(m_session), select }, token, kCallDeadline);
        if (selected.outcome != Outcome::success) {
            closeSession();
            return fail(selected.outcome, QStringLiteral("SelectDevices"));
        }

        token = DesktopPortal::newToken();
        const auto started = request(QStringLiteral("Start"),
            { QVariant::fromValue(m_session), QString(), QVariantMap { { QStringLiteral("handle_token"), token } } },
            token, kAnswerDeadline);
        if (started.outcome != Outcome::success) {
            closeSession();
            return fail(started.outcome, QStringLiteral("Start"));
        }
        if (!(started.results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
            closeSession();
            m_lastError = QStringLiteral("%1: il desktop non ha concesso la tastiera").arg(kWhat);
            qv::log(QStringLiteral("portale del desktop: Start: ") + m_lastError);
            return false;
        }
        // A token is good for one start: the next start needs the one this start handed back.
        const QString restore = started.results.value(QStringLiteral("restore_token")).toString();
        if (!restore.isEmpty())
            m_token->write(restore);
        if (!m_waiter->watchSession(m_session.path()))
            qv::log(QStringLiteral("portale del desktop: la chiusura della sessione non si sente"));
        m_open = true;
        qv::log(QStringLiteral("portale del desktop: sessione di scrittura aperta%1")
                    .arg(stored.isEmpty() ? QStringLiteral(" (permesso chiesto)")
                                          : QStringLiteral(" (permesso ricordato)")));
        return true;
    }

    void closeSession()
    {
        m_open = false;
        QDBusMessage close = QDBusMessage::createMethodCall(DesktopPortal::service, m_session.path(),
            QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
        m_bus.call(close, QDBus::Block, int(std::chrono::milliseconds(kCallDeadline).count()));
    }

    bool key(int keysym, bool down)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            DesktopPortal::service, DesktopPortal::path, kInterface, QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(m_session) << QVariantMap() << keysym << uint(down ? 1 : 0);
        const QDBusMessage reply
            = m_bus.call(call, QDBus::Block, int(std::chrono::milliseconds(kCallDeadline).count()));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        m_open = false;
        m_lastError = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            ? DesktopPortal::describe(Outcome::portalGone, kWhat)
            : QStringLiteral("%1: %2").arg(kWhat, reply.errorMessage());
        qv::log(QStringLiteral("portale del desktop: NotifyKeyboardKeysym: ") + m_lastError);
        return false;
    }

    bool press(int keysym, bool withShift)
    {
        bool sent = (!withShift || key(XKB_KEY_Shift_L, true)) && key(keysym, true) && key(keysym, false);
        if (withShift)
            sent = key(XKB_KEY_Shift_L, false) && sent;
        return sent;
    }

    // Sends one grapheme's keys; why not when a character has no keysym or the portal refused a key.
    std::optional<QString> sendGrapheme(const QString& g, const Options& options)
    {
        if (g == QStringLiteral("\t"))
            return press(XKB_KEY_Tab, false) ? std::nullopt : std::optional(m_lastError);
        if (g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n"))
            return press(XKB_KEY_Return, options.newlineAsShiftReturn) ? std::nullopt : std::optional(m_lastError);
        std::vector<int> keysyms;
        for (const char32_t cp : g.toUcs4()) {
            const xkb_keysym_t sym = xkb_utf32_to_keysym(cp);
            if (sym == XKB_KEY_NoSymbol)
                return QStringLiteral("%1: carattere U+%2 senza tasto")
                    .arg(kWhat)
                    .arg(uint(cp), 4, 16, QLatin1Char('0'));
            keysyms.push_back(int(sym));
        }
        for (const int sym : keysyms)
            if (!press(sym, false))
                return m_lastError;
        return std::nullopt;
    }

    QDBusConnection m_bus;
    std::shared_ptr<StoredToken> m_token;
    std::shared_ptr<KeyboardFocus> m_focus;
    QThread m_thread;
    DesktopPortal::ResponseWaiter* m_waiter = nullptr;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::timed_mutex m_mutex;
    std::thread m_opening;
    std::atomic<bool> m_open = false;
    std::atomic<bool> m_stopping = false;
    QDBusObjectPath m_session;
    QString m_lastError;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makePortalRemoteDesktopTyper(
    const QDBusConnection& bus, std::shared_ptr<StoredToken> restoreToken, std::shared_ptr<KeyboardFocus> focus,
    QString* error)
{
    if (!DesktopPortal::offers(bus, kInterface, error))
        return nullptr;
    return std::make_shared<PortalRemoteDesktopTyper>(bus, std::move(restoreToken), std::move(focus));
}

} // namespace LinuxFacilities
