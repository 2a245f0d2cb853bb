#include "platform/linux/AtSpiSupport.h"

#include <dbus/dbus.h>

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
    return nullptr;
}

} // namespace AtSpi
