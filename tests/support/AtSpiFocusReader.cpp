/*
 * Reads from the accessibility bus what a program tells assistive technology, in two ways. The
 * free functions find the application by its process id and walk its objects at the moment of the
 * call. HeardFocusEvents registers a listener instead and queues the focus events that come in as
 * next runs the main context. Both turn an object into a HeardFocus through describe. Reading
 * objects means calls to another process, so the recursive walks carry a deadline and a depth
 * limit, and failed calls are skipped or end a loop instead of being reported.
 */
#include "support/AtSpiFocusReader.h"

#include <atspi/atspi.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// Gives back the one GObject reference a GPtr owns, so the early returns and continues below leak
// nothing.
struct Unref {
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, Unref>;

// Holds the GError a call may set and frees it at the end of the scope. Calls get a fresh one
// each, since GLib expects the pointer to be null when a call starts.
struct Error {
    GError* error = nullptr;
    ~Error()
    {
        if (error)
            g_error_free(error);
    }
};

// For strings the caller has to free: copies the text, then frees it. Null becomes an empty
// string.
QString owned(gchar* text)
{
    const QString value = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return value;
}

bool has(AtspiAccessible* node, AtspiStateType state)
{
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    // An object that gives no state set counts as not having the state, so the walks pass over it
    // as not showing.
    return states && atspi_state_set_contains(states.get(), state);
}

using Deadline = std::chrono::steady_clock::time_point;

// Depth first through the showing objects: the first focused one that takes the focus itself, else the deepest
// focused one (a scroll area's viewport says it is focused with its area). active: only the node's children that are
// (or are not) the active window.
GPtr<AtspiAccessible> findFocused(
    AtspiAccessible* node, int depth, Deadline deadline, std::optional<bool> active = std::nullopt)
{
    // The tree belongs to another process: the depth limit ends a walk that would go round in a
    // circle, the deadline one whose answers come too slowly. Past either, this branch counts as
    // holding no focus.
    if (depth > 40 || std::chrono::steady_clock::now() > deadline)
        return nullptr;
    Error error;
    const gint count = atspi_accessible_get_child_count(node, &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError.error));
        // Skipping a child leaves out everything under it too.
        if (!child || childError.error || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        // Filters the first level only: the recursive call below passes no value for active, so
        // objects inside a window are not judged by it.
        if (active && has(child.get(), ATSPI_STATE_ACTIVE) != *active)
            continue;
        if (has(child.get(), ATSPI_STATE_FOCUSED) && has(child.get(), ATSPI_STATE_FOCUSABLE))
            return child;
        if (auto deeper = findFocused(child.get(), depth + 1, deadline))
            return deeper;
        // Reached only when nothing deeper was found. With a focused viewport that is not
        // focusable, a focused row inside it wins; without such a row the viewport itself is
        // returned.
        if (has(child.get(), ATSPI_STATE_FOCUSED))
            return child;
    }
    return nullptr;
}

// Depth first through the showing objects: the names of the labels, in order.
void collectLabels(AtspiAccessible* node, int depth, Deadline deadline, QStringList* names)
{
    if (depth > 40 || std::chrono::steady_clock::now() > deadline)
        return;
    Error error;
    const gint count = atspi_accessible_get_child_count(node, &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError.error));
        if (!child || childError.error || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        Error roleError;
        if (atspi_accessible_get_role(child.get(), &roleError.error) == ATSPI_ROLE_LABEL) {
            Error nameError;
            // A name that cannot be read is added as an empty string, so the list keeps one entry
            // for each label reached.
            names->append(owned(atspi_accessible_get_name(child.get(), &nameError.error)));
        }
        // Labels are searched as well, after their own name is added, so a parent's words come
        // before its children's.
        collectLabels(child.get(), depth + 1, deadline, names);
    }
}

// An object's rectangle on the screen; empty when it has none.
QRect screenRect(AtspiAccessible* node)
{
    GPtr<AtspiComponent> component(atspi_accessible_get_component_iface(node));
    if (!component)
        return {};
    Error error;
    AtspiRect* extents = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error.error);
    if (!extents)
        return {};
    // Copied before the extents are freed; the error is looked at only after that, so they are
    // released on both paths.
    const QRect rect(extents->x, extents->y, extents->width, extents->height);
    g_free(extents);
    return error.error ? QRect() : rect;
}

// The part of the screen in which an object can be seen: the rectangles of its ancestors up to its window, met.
QRect shownPart(AtspiAccessible* node)
{
    QRect shown;
    // Tells "no rectangle yet" from "nothing left to see": once two ancestors do not overlap,
    // shown is empty and has to stay so, not start again from the next one.
    bool first = true;
    Error error;
    GPtr<AtspiAccessible> parent(atspi_accessible_get_parent(node, &error.error));
    for (int depth = 0; parent && !error.error && depth < 40; ++depth) {
        Error roleError;
        // The application stands above its windows in the tree, so the climb ends here.
        if (atspi_accessible_get_role(parent.get(), &roleError.error) == ATSPI_ROLE_APPLICATION)
            break;
        const QRect rect = screenRect(parent.get());
        // An ancestor without a rectangle is passed over; intersecting with it would wrongly leave
        // nothing shown.
        if (!rect.isEmpty()) {
            // For example, a 100 by 100 parent at 0,0 inside a 100 by 100 area at 50,50 leaves 50
            // by 50 at 50,50.
            shown = first ? rect : shown.intersected(rect);
            first = false;
        }
        Error next;
        // The next parent is asked for before reset drops the current one, which the call still
        // needs.
        parent.reset(atspi_accessible_get_parent(parent.get(), &next.error));
        if (next.error)
            break;
    }
    return shown;
}

// What a screen reader says of an object: role, name, description, states, and its path.
HeardFocus describe(AtspiAccessible* node)
{
    HeardFocus heard;
    Error roleError, nameError, descriptionError;
    heard.role = owned(atspi_accessible_get_role_name(node, &roleError.error));
    heard.name = owned(atspi_accessible_get_name(node, &nameError.error));
    heard.description = owned(atspi_accessible_get_description(node, &descriptionError.error));
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    if (GArray* list = states ? atspi_state_set_get_states(states.get()) : nullptr) {
        // The enum class turns state numbers into their short names, such as "focused", which
        // HeardFocus::has compares with. The reference keeps those names valid while they are
        // copied.
        GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(atspi_state_type_get_type()));
        for (guint k = 0; k < list->len; ++k)
            if (GEnumValue* value = g_enum_get_value(names, g_array_index(list, AtspiStateType, k)))
                heard.states.append(QString::fromUtf8(value->value_nick));
        g_type_class_unref(names);
        g_array_free(list, TRUE);
    }
    heard.path = QString::fromUtf8(ATSPI_OBJECT(node)->path);
    heard.rect = screenRect(node);
    heard.shown = shownPart(node);
    return heard;
}

// The program's application on the accessibility bus; none when the bus or the program is not there.
GPtr<AtspiAccessible> applicationOf(qint64 pid)
{
    // Tried once per process; a failure is remembered. atspi_init gives 1 when the library was
    // already set up, as HeardFocusEvents may have done, so 0 and 1 both count as ready.
    static const bool ready = atspi_init() >= 0;
    if (!ready)
        return GPtr<AtspiAccessible>(nullptr);
    // Bounds the calls to 2000 ms, so that a program on the bus that does not answer cannot hold
    // up the search for good.
    atspi_set_timeout(2000, 5000);
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return GPtr<AtspiAccessible>(nullptr);
    Error error;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError, pidError;
        GPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &childError.error));
        if (app && !childError.error && qint64(atspi_accessible_get_process_id(app.get(), &pidError.error)) == pid)
            return app;
    }
    return GPtr<AtspiAccessible>(nullptr);
}

} // namespace

std::optional<HeardFocus> heardFocus(qint64 pid)
{
    // Shared by both searches below: a slow first one leaves less time for the second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const GPtr<AtspiAccessible> app = applicationOf(pid);
    if (!app)
        return std::nullopt;
    // One program has one focused object, in its active window: that window first, since each object read costs
    // bus calls to a program that may be slow to answer, and a main window behind the settings holds hundreds.
    GPtr<AtspiAccessible> found = findFocused(app.get(), 0, deadline, true);
    // Takes the windows the first pass left out, for a program whose focus lies in a window that
    // does not call itself active.
    if (!found)
        found = findFocused(app.get(), 0, deadline, false);
    if (!found)
        return std::nullopt;
    return describe(found.get());
}

// When time runs out the list holds what was gathered so far. An empty list can also mean that the
// program was not found.
QStringList heardLabels(qint64 pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const GPtr<AtspiAccessible> app = applicationOf(pid);
    QStringList names;
    if (app)
        collectLabels(app.get(), 0, deadline, &names);
    return names;
}

namespace {
// Depth first through the showing objects: the focusable ones with nothing focusable under them. True when one was
// found at or under node.
bool collectControls(AtspiAccessible* node, int depth, Deadline deadline, QList<HeardFocus>* controls)
{
    // A branch cut off here reports nothing found, so a focusable object above it may be listed in
    // its place.
    if (depth > 40 || std::chrono::steady_clock::now() > deadline)
        return false;
    bool found = false;
    Error error;
    const gint count = atspi_accessible_get_child_count(node, &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError.error));
        if (!child || childError.error || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        // Children are asked first. A focusable list with two focusable rows gives the two rows;
        // with none, it gives the list itself.
        if (collectControls(child.get(), depth + 1, deadline, controls)) {
            found = true;
        } else if (has(child.get(), ATSPI_STATE_FOCUSABLE)) {
            controls->append(describe(child.get()));
            found = true;
        }
    }
    // Passed up the whole chain, so that no ancestor of a listed control is listed as well.
    return found;
}
} // namespace

QList<HeardFocus> heardControls(qint64 pid, const QString& windowName)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const GPtr<AtspiAccessible> app = applicationOf(pid);
    QList<HeardFocus> controls;
    Error windowsError;
    // A program that is not on the bus counts as having no windows, which gives an empty list.
    const gint windows = app ? atspi_accessible_get_child_count(app.get(), &windowsError.error) : 0;
    for (gint w = 0; w < windows && !windowsError.error; ++w) {
        Error windowError, nameError;
        GPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, &windowError.error));
        // The name has to match exactly; if several showing windows bear it, the controls of all
        // of them are gathered in one list.
        if (window && has(window.get(), ATSPI_STATE_SHOWING)
            && owned(atspi_accessible_get_name(window.get(), &nameError.error)) == windowName)
            collectControls(window.get(), 0, deadline, &controls);
    }
    return controls;
}

QString heardWindows(qint64 pid)
{
    const GPtr<AtspiAccessible> app = applicationOf(pid);
    if (!app)
        return QStringLiteral("(the program is not on the bus)");
    QStringList lines;
    Error windowsError;
    const gint windows = atspi_accessible_get_child_count(app.get(), &windowsError.error);
    for (gint w = 0; w < windows; ++w) {
        Error windowError, roleError, nameError;
        GPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, &windowError.error));
        if (!window)
            continue;
        // A line reads like: frame «Settings» showing=1 active=0.
        lines.append(QStringLiteral("%1 «%2» showing=%3 active=%4")
                         .arg(owned(atspi_accessible_get_role_name(window.get(), &roleError.error)),
                             owned(atspi_accessible_get_name(window.get(), &nameError.error)))
                         .arg(has(window.get(), ATSPI_STATE_SHOWING))
                         .arg(has(window.get(), ATSPI_STATE_ACTIVE)));
    }
    return lines.join(QLatin1Char('\n'));
}

// Shared by the object and its C callback. The listener keeps this address as plain data, so the
// state must not move and must outlive the registration.
struct HeardFocusEvents::State {
    qint64 pid = 0;
    AtspiEventListener* listener = nullptr;
    bool listening = false;
    QList<HeardFocus> heard;

    static void onEvent(AtspiEvent* event, void* data)
    {
        auto* state = static_cast<State*>(data);
        // detail1 is 1 when the state was gained and 0 when it was lost; losses are dropped.
        if (event->detail1 == 1 && event->source) {
            Error pidError;
            // The listener hears the focus events of other programs too, so the process id
            // decides. The object is described on delivery: its states are those of that moment,
            // not of the focus change itself.
            if (qint64(atspi_accessible_get_process_id(event->source, &pidError.error)) == state->pid)
                state->heard.append(describe(event->source));
        }
        // The callback owns the event. It is freed last, since describe still reads its source.
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }
};

HeardFocusEvents::HeardFocusEvents(qint64 pid)
    : m_state(std::make_unique<State>())
{
    static const bool ready = atspi_init() >= 0;
    // Set before the listener is registered, because the callback compares against it.
    m_state->pid = pid;
    // The listener then stays null, isListening says false and the destructor has nothing to undo.
    if (!ready)
        return;
    m_state->listener = atspi_event_listener_new(&State::onEvent, m_state.get(), nullptr);
    Error error;
    m_state->listening = atspi_event_listener_register(m_state->listener, "object:state-changed:focused", &error.error);
}

HeardFocusEvents::~HeardFocusEvents()
{
    if (!m_state->listener)
        return;
    Error error;
    // Has to name the same event as the registration, and to come before m_state is destroyed, or
    // a late event would reach freed memory.
    atspi_event_listener_deregister(m_state->listener, "object:state-changed:focused", &error.error);
    g_object_unref(m_state->listener);
}

bool HeardFocusEvents::isListening() const
{
    return m_state->listening;
}

std::optional<HeardFocus> HeardFocusEvents::next(
    const std::function<bool(const HeardFocus&)>& condition, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        while (!m_state->heard.isEmpty()) {
            const HeardFocus heard = m_state->heard.takeFirst();
            if (condition(heard))
                return heard;
        }
        // Looked at only when the queue is empty, so events already heard are judged even with a
        // wait of zero.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        // The bus delivers events through this thread's main context.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    }
}

// Leaves the queue as it is. Events the main context has not yet delivered are not in it.
QString HeardFocusEvents::transcript() const
{
    QStringList lines;
    for (const HeardFocus& heard : m_state->heard)
        lines.append(QStringLiteral("%1 «%2»").arg(heard.role, heard.name));
    return lines.join(QLatin1Char('\n'));
}
