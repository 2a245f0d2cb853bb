#include "platform/linux/AtSpiSupport.h"

namespace AtSpi {

namespace {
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
