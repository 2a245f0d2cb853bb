/*
 * Counts how often windows in the compositor's toplevel list gain or lose the activated state.
 * Binding the manager makes the compositor announce its windows; each gets a record and a
 * listener, and state or closed events update one shared counter. The counter moves only while the
 * connection's events are dispatched, which the two query methods bring about: one through a round
 * trip, the other with what has already arrived. The connection is borrowed and must outlive this
 * object.
 */
#include "platform/linux/ToplevelActivation.h"

#include "platform/linux/WaylandSupport.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <vector>

struct ToplevelActivation::State {
    struct Window {
        // Leads back to the shared counter, since the listener callbacks receive only the window's
        // own pointer.
        State* list;
        zwlr_foreign_toplevel_handle_v1* handle;
        bool active = false;
    };
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // Held by pointer because each record's address is its listener's data: the vector may move
    // its elements as it grows, the records stay where they are.
    std::vector<std::unique_ptr<Window>> windows;
    quint64 changes = 0;

    void setActive(Window& window, bool active)
    {
        // Only a flip counts, as the compositor may send the same state again. Focus going from
        // window A to window B adds 2, one for A's loss and one for B's gain.
        if (window.active != active) {
            window.active = active;
            ++changes;
        }
    }
    void forget(Window& window)
    {
        // Done first, while the record still exists, so that closing the active window counts as a
        // change. The erase below frees the record, and the reference is dangling from then on.
        setActive(window, false);
        zwlr_foreign_toplevel_handle_v1_destroy(window.handle);
        std::erase_if(windows, [&](const auto& w) { return w.get() == &window; });
    }
};

namespace {
using Window = ToplevelActivation::State::Window;

void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    auto* window = static_cast<Window*>(data);
    const auto* first = static_cast<const uint32_t*>(states->data);
    // The array's size is in bytes: 8 bytes hold two states. An empty array gives first == last,
    // so the window is inactive.
    const auto* last = first + states->size / sizeof(uint32_t);
    window->list->setActive(
        *window, std::find(first, last, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != last);
}
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* window = static_cast<Window*>(data);
    window->list->forget(*window);
}
// The rest of what the list says of a window does not tell where keys go.
void onText(void*, zwlr_foreign_toplevel_handle_v1*, const char*) { }
void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) { }
void onDone(void*, zwlr_foreign_toplevel_handle_v1*) { }
void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) { }
// The order follows the protocol's events: title and app_id share onText, output enter and leave
// share onOutput.
const zwlr_foreign_toplevel_handle_v1_listener windowListener { onText, onText, onOutput, onOutput, onState, onDone,
    onClosed, onParent };

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* list = static_cast<ToplevelActivation::State*>(data);
    // A window starts as inactive, so one that is already active when the following begins adds 1
    // with its first state event.
    list->windows.push_back(std::make_unique<Window>(Window { list, handle }));
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &windowListener, list->windows.back().get());
}
void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) { }
const zwlr_foreign_toplevel_manager_v1_listener managerListener { onToplevel, onFinished };
} // namespace

std::unique_ptr<ToplevelActivation> ToplevelActivation::follow(WaylandConnection& connection)
{
    auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection.bind("zwlr_foreign_toplevel_manager_v1", &zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (!manager)
        return nullptr;
    auto state = std::make_unique<State>();
    state->manager = manager;
    // The listener keeps the State's raw address. Moving the unique_ptr into the new object leaves
    // the State where it is, so the address holds.
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, state.get());
    return std::unique_ptr<ToplevelActivation>(new ToplevelActivation(connection, std::move(state)));
}

ToplevelActivation::ToplevelActivation(WaylandConnection& connection, std::unique_ptr<State> state)
    : m_connection(connection)
    , m_state(std::move(state))
{
}

ToplevelActivation::~ToplevelActivation()
{
    // Events still on their way to these objects are dropped by the client library once they are gone.
    zwlr_foreign_toplevel_manager_v1_stop(m_state->manager);
    // Has to come after the stop request, which is sent through this proxy.
    zwlr_foreign_toplevel_manager_v1_destroy(m_state->manager);
    for (const auto& window : m_state->windows)
        zwlr_foreign_toplevel_handle_v1_destroy(window->handle);
    // Requests are only queued until a flush, so this sends the stop without waiting for later
    // traffic on the connection.
    m_connection.flush();
}

std::optional<quint64> ToplevelActivation::changesAtRoundTrip()
{
    quint64 atAnswer = 0;
    // The count is copied inside the callback, at the moment it runs, so that changes handled
    // after it stay out of the result.
    if (!m_connection.sync(std::chrono::milliseconds(5000), [&] { atAnswer = m_state->changes; }))
        return std::nullopt;
    return atAnswer;
}

std::optional<quint64> ToplevelActivation::changesNow()
{
    if (!m_connection.handleArrived())
        return std::nullopt;
    return m_state->changes;
}
