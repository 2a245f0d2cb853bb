/*
 * Connects to a Wayland compositor, keeps the list of globals it announces, and runs the event
 * handling in which a caller waits for an answer. connect asks for the registry and makes one
 * round trip, during which the listener fills the list that offers and bind search. Both forms of
 * sync and handleArrived end in handleEvents, where the socket is read. A failed display or a
 * missed deadline makes isAlive false for good, and later calls to sync return false at once.
 */
#include "platform/linux/WaylandSupport.h"

#include <functional>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct Global {
    uint32_t name;
    QByteArray interface;
    uint32_t version;
};
} // namespace

struct WaylandConnection::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    std::vector<Global> globals;
    // Set when an awaited answer missed its deadline, and not cleared again: the callback left
    // behind points into a sync frame that has ended, so handleEvents must not dispatch on this
    // display any more.
    bool timedOut = false;

    ~State()
    {
        // The registry is a proxy of the display, so it goes before the disconnect.
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

namespace {
void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    static_cast<std::vector<Global>*>(data)->push_back({ name, interface, version });
}
void onGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* globals = static_cast<std::vector<Global>*>(data);
    std::erase_if(*globals, [name](const auto& g) { return g.name == name; });
}
const wl_registry_listener registryListener { onGlobal, onGlobalRemove };

// What a round trip's callback reports into: its answer came, and what to read at that moment (before the events
// the compositor queued after it are handled).
struct RoundTripAnswer {
    bool done;
    const std::function<void()>* atAnswer;
};

void onDone(void* data, wl_callback*, uint32_t)
{
    auto* answer = static_cast<RoundTripAnswer*>(data);
    answer->done = true;
    if (answer->atAnswer && *answer->atAnswer)
        (*answer->atAnswer)();
}
const wl_callback_listener callbackListener { onDone };
} // namespace

WaylandConnection::WaylandConnection(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}
WaylandConnection::WaylandConnection(WaylandConnection&&) noexcept = default;
WaylandConnection::~WaylandConnection() = default;

std::optional<WaylandConnection> WaylandConnection::connect(const QString& name, QString* error)
{
    auto state = std::make_unique<State>();
    const QByteArray socket = name.toLocal8Bit();
    state->display = wl_display_connect(socket.isEmpty() ? nullptr : socket.constData());
    if (!state->display) {
        if (error)
            *error = QStringLiteral("compositore Wayland non raggiungibile (%1)")
                         .arg(name.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : name);
        return std::nullopt;
    }
    state->registry = wl_display_get_registry(state->display);
    // The listener keeps this address. State lives on the heap, so the list stays put when the
    // WaylandConnection owning it is moved.
    wl_registry_add_listener(state->registry, &registryListener, &state->globals);
    WaylandConnection connection(std::move(state));
    // The compositor takes requests in order: when it answers this sync it has already announced
    // its globals, and the list is filled.
    if (!connection.sync()) {
        if (error)
            *error = QStringLiteral("il compositore Wayland non risponde");
        return std::nullopt;
    }
    return connection;
}

bool WaylandConnection::offers(const char* interfaceName) const
{
    return std::any_of(m_state->globals.begin(), m_state->globals.end(),
        [interfaceName](const auto& g) { return g.interface == interfaceName; });
}

void* WaylandConnection::bind(const char* interfaceName, const wl_interface* interface, unsigned version)
{
    // Binding above the announced version is a protocol error, hence the smaller of the two: 5
    // asked and 3 announced binds 3, 1 asked and 7 announced binds 1.
    for (const auto& g : m_state->globals)
        if (g.interface == interfaceName)
            return wl_registry_bind(m_state->registry, g.name, interface, std::min<unsigned>(version, g.version));
    return nullptr;
}

bool WaylandConnection::sync(std::chrono::milliseconds deadline)
{
    return sync(deadline, {});
}

bool WaylandConnection::sync(std::chrono::milliseconds deadline, const std::function<void()>& atAnswer)
{
    if (!isAlive())
        return false;
    RoundTripAnswer answer { false, &atAnswer };
    wl_callback* callback = wl_display_sync(m_state->display);
    wl_callback_add_listener(callback, &callbackListener, &answer);
    handleEvents(&answer.done, deadline);
    if (!answer.done)
        return false; // the callback stays: its listener would write to this frame, so the connection is done with
    wl_callback_destroy(callback);
    return isAlive();
}

bool WaylandConnection::handleArrived()
{
    return isAlive() && handleEvents(nullptr, std::chrono::milliseconds(0));
}

bool WaylandConnection::handleEvents(const bool* until, std::chrono::milliseconds deadline)
{
    wl_display* display = m_state->display;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (isAlive()) {
        // prepare_read refuses while events are queued, so they are handled first, and one of them
        // may set until. Once it succeeds, the read must be either done or cancelled.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        if (until && *until) {
            wl_display_cancel_read(display);
            break;
        }
        // Requests wait in a local buffer; without this the compositor might not see the sync
        // whose answer is awaited.
        wl_display_flush(display);
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd { wl_display_get_fd(display), POLLIN, 0 };
        // The time left is cut to whole milliseconds, so 0.4 ms counts as 0 and ends the wait for
        // an answer. Without until the timeout is 0, and poll just looks whether something has
        // come.
        if ((until && left.count() <= 0) || ::poll(&fd, 1, int(std::max<qint64>(left.count(), 0))) <= 0) {
            wl_display_cancel_read(display);
            // Waiting for an answer that did not come in time: the connection counts as lost.
            if (until)
                m_state->timedOut = true;
            break;
        }
        wl_display_read_events(display);
        wl_display_dispatch_pending(display);
        if (!until)
            break;
    }
    return isAlive();
}

void WaylandConnection::flush()
{
    if (isAlive())
        wl_display_flush(m_state->display);
}

bool WaylandConnection::isAlive() const
{
    return m_state && m_state->display && !m_state->timedOut && wl_display_get_error(m_state->display) == 0;
}

wl_display* WaylandConnection::display() const
{
    return m_state ? m_state->display : nullptr;
}
