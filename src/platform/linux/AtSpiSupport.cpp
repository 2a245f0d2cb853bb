#include "platform/linux/AtSpiSupport.h"

#include "platform/Log.h"

#include <dbus/dbus.h>

#include <mutex>
#include <optional>

namespace AtSpi {

namespace {
struct BusError {
    DBusError error;
    BusError() { dbus_error_init(&error); }
    ~BusError() { dbus_error_free(&error); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    [[nodiscard]] QString text() const { return QString::fromUtf8(error.message ? error.message : "?"); }
};

struct PrivateConnection {
    DBusConnection* connection;
    explicit PrivateConnection(DBusConnection* c)
        : connection(c)
    {
        if (connection)
            dbus_connection_set_exit_on_disconnect(connection, FALSE);
    }
    ~PrivateConnection()
    {
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
    PrivateConnection(const PrivateConnection&) = delete;
    PrivateConnection& operator=(const PrivateConnection&) = delete;
};

// The accessibility bus's address as the library finds it: AT_SPI_BUS_ADDRESS, else the session bus's
// org.a11y.Bus. Empty, with the reason, when neither answers.
QByteArray accessibilityBusAddress(QString* why)
{
    const QByteArray configured = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!configured.isEmpty())
        return configured;
    BusError error;
    const PrivateConnection session(dbus_bus_get_private(DBUS_BUS_SESSION, &error.error));
    if (!session.connection) {
        *why = QStringLiteral("bus di sessione non raggiungibile (%1)").arg(error.text());
        return {};
    }
    DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(session.connection, call, 2000, &error.error);
    dbus_message_unref(call);
    if (!reply) {
        *why = QStringLiteral("nessun bus di accessibilità sul bus di sessione (%1)").arg(error.text());
        return {};
    }
    const char* address = nullptr;
    const bool read = dbus_message_get_args(reply, &error.error, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID);
    const QByteArray result = read && address ? QByteArray(address) : QByteArray();
    dbus_message_unref(reply);
    if (result.isEmpty())
        *why = QStringLiteral("indirizzo del bus di accessibilità illeggibile");
    return result;
}

// The library ends the whole program (g_error) when it cannot reach the accessibility bus at its first
// call: it is reached here first, and without it accessibility is unknown.
bool accessibilityBusAnswers(QString* why)
{
    const QByteArray address = accessibilityBusAddress(why);
    if (address.isEmpty())
        return false;
    BusError error;
    const PrivateConnection bus(dbus_connection_open_private(address.constData(), &error.error));
    if (!bus.connection || !dbus_bus_register(bus.connection, &error.error)) {
        *why = QStringLiteral("bus di accessibilità non raggiungibile (%1)").arg(error.text());
        return false;
    }
    return true;
}

using SteadyClock = std::chrono::steady_clock;

GPtr<AtspiAccessible> findIn(AtspiAccessible* node, int depth, int& budget, Deadline deadline)
{
    if (--budget < 0 || depth > 40 || SteadyClock::now() >= deadline)
        return nullptr;
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
        return GPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(node)));
    if (states && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) && depth > 1)
        return nullptr;
    ErrorSlot error;
    const gint count = atspi_accessible_get_child_count(node, &error);
    for (gint i = 0; i < count && !error && i < 200; ++i) {
        ErrorSlot childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError));
        if (!child || childError)
            continue;
        if (auto found = findIn(child.get(), depth + 1, budget, deadline))
            return found;
    }
    return nullptr;
}
// The last element an application said had the focus, and when it said it lost it. Written on the main
// thread by the focus events, read by any thread that looks for the focus.
struct FocusMemory {
    std::mutex mutex;
    GPtr<AtspiAccessible> element;
    qint64 pid = 0;
    std::optional<SteadyClock::time_point> lostAt;
};

FocusMemory& focusMemory()
{
    static FocusMemory memory;
    return memory;
}

// How long after the focus left an element it still counts as the focused one: a key grab takes it at the press
// that starts a dictation, a moment before the dictation looks for it; a focus that left earlier left for good.
constexpr std::chrono::milliseconds kFocusLossGrace { 1500 };

void onFocusEvent(AtspiEvent* event, void*)
{
    if (event && event->source) {
        FocusMemory& memory = focusMemory();
        if (event->detail1) {
            ErrorSlot error;
            const qint64 pid = qint64(atspi_accessible_get_process_id(event->source, &error));
            const std::lock_guard lock(memory.mutex);
            memory.element.reset(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
            memory.pid = error ? 0 : pid;
            memory.lostAt.reset();
        } else {
            const std::lock_guard lock(memory.mutex);
            if (memory.element.get() == event->source && !memory.lostAt)
                memory.lostAt = SteadyClock::now();
        }
    }
    if (event)
        g_boxed_free(ATSPI_TYPE_EVENT, event);
}

GPtr<AtspiAccessible> rememberedFocus(qint64 pid)
{
    FocusMemory& memory = focusMemory();
    const std::lock_guard lock(memory.mutex);
    if (!memory.element || (pid > 0 && memory.pid != pid))
        return nullptr;
    if (memory.lostAt && SteadyClock::now() - *memory.lostAt > kFocusLossGrace)
        return nullptr;
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(memory.element.get()));
    if (!states || atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)
        || !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING))
        return nullptr;
    return GPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(memory.element.get())));
}

// Listens to the applications' focus events, once per process; the event loop of the thread that starts it (the
// main one) delivers them.
void rememberFocusEvents()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AtspiEventListener* listener = atspi_event_listener_new(onFocusEvent, nullptr, nullptr);
        ErrorSlot error;
        if (!atspi_event_listener_register(listener, "object:state-changed:focused", &error))
            qv::log(QStringLiteral("caret: eventi di fuoco non ascoltati (%1)")
                        .arg(error ? QString::fromUtf8(error.error->message) : QStringLiteral("?")));
        // The registration keeps the callback; the listener object is not needed after it.
        g_object_unref(listener);
    });
}
} // namespace

bool initialise(QString* error)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        if (error)
            *error = QStringLiteral("nessun bus di sessione per AT-SPI");
        return false;
    }
    QString why;
    if (!accessibilityBusAnswers(&why)) {
        if (error)
            *error = why;
        return false;
    }
    if (atspi_init() < 0) {
        if (error)
            *error = QStringLiteral("AT-SPI non inizializzabile");
        return false;
    }
    rememberFocusEvents();
    return true;
}

GPtr<AtspiAccessible> findFocused(qint64 pid, Deadline deadline)
{
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    ErrorSlot error;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
    for (gint i = 0; i < count && !error && SteadyClock::now() < deadline; ++i) {
        ErrorSlot childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(desktop.get(), i, &childError));
        if (!child || childError)
            continue;
        if (pid > 0) {
            ErrorSlot pidError;
            if (qint64(atspi_accessible_get_process_id(child.get(), &pidError)) != pid)
                continue;
        }
        int budget = 600;
        if (auto found = findIn(child.get(), 0, budget, deadline))
            return found;
    }
    if (auto remembered = rememberedFocus(pid)) {
        qv::log(QStringLiteral("caret: elemento a fuoco dall'ultimo evento di fuoco (nessuno nell'albero)"));
        return remembered;
    }
    return nullptr;
}

} // namespace AtSpi
