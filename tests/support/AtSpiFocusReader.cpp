#include "support/AtSpiFocusReader.h"

#include <atspi/atspi.h>

#include <chrono>
#include <memory>

namespace {

struct Unref {
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, Unref>;

struct Error {
    GError* error = nullptr;
    ~Error()
    {
        if (error)
            g_error_free(error);
    }
};

QString owned(gchar* text)
{
    const QString value = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return value;
}

bool has(AtspiAccessible* node, AtspiStateType state)
{
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    return states && atspi_state_set_contains(states.get(), state);
}

using Deadline = std::chrono::steady_clock::time_point;

// Depth first through the showing objects: the first focused one that takes the focus itself, else the deepest
// focused one (a scroll area's viewport says it is focused with its area).
GPtr<AtspiAccessible> findFocused(AtspiAccessible* node, int depth, Deadline deadline)
{
    if (depth > 40 || std::chrono::steady_clock::now() > deadline)
        return nullptr;
    Error error;
    const gint count = atspi_accessible_get_child_count(node, &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError.error));
        if (!child || childError.error || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (has(child.get(), ATSPI_STATE_FOCUSED) && has(child.get(), ATSPI_STATE_FOCUSABLE))
            return child;
        if (auto deeper = findFocused(child.get(), depth + 1, deadline))
            return deeper;
        if (has(child.get(), ATSPI_STATE_FOCUSED))
            return child;
    }
    return nullptr;
}

} // namespace

std::optional<HeardFocus> heardFocus(qint64 pid)
{
    static const bool ready = atspi_init() >= 0;
    if (!ready)
        return std::nullopt;
    atspi_set_timeout(2000, 5000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return std::nullopt;
    Error error;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError;
        GPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &childError.error));
        if (!app || childError.error)
            continue;
        Error pidError;
        if (qint64(atspi_accessible_get_process_id(app.get(), &pidError.error)) != pid)
            continue;
        GPtr<AtspiAccessible> found = findFocused(app.get(), 0, deadline);
        if (!found)
            return std::nullopt;
        HeardFocus heard;
        Error roleError, nameError, descriptionError;
        heard.role = owned(atspi_accessible_get_role_name(found.get(), &roleError.error));
        heard.name = owned(atspi_accessible_get_name(found.get(), &nameError.error));
        heard.description = owned(atspi_accessible_get_description(found.get(), &descriptionError.error));
        GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(found.get()));
        if (GArray* list = states ? atspi_state_set_get_states(states.get()) : nullptr) {
            GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(atspi_state_type_get_type()));
            for (guint k = 0; k < list->len; ++k)
                if (GEnumValue* value = g_enum_get_value(names, g_array_index(list, AtspiStateType, k)))
                    heard.states.append(QString::fromUtf8(value->value_nick));
            g_type_class_unref(names);
            g_array_free(list, TRUE);
        }
        heard.path = QString::fromUtf8(ATSPI_OBJECT(found.get())->path);
        return heard;
    }
    return std::nullopt;
}

QString heardWindows(qint64 pid)
{
    static const bool ready = atspi_init() >= 0;
    if (!ready)
        return QStringLiteral("(no accessibility bus)");
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return QStringLiteral("(no desktop on the bus)");
    QStringList lines;
    Error error;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error.error);
    for (gint i = 0; i < count && !error.error; ++i) {
        Error childError, pidError;
        GPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &childError.error));
        if (!app || childError.error || qint64(atspi_accessible_get_process_id(app.get(), &pidError.error)) != pid)
            continue;
        Error windowsError;
        const gint windows = atspi_accessible_get_child_count(app.get(), &windowsError.error);
        for (gint w = 0; w < windows; ++w) {
            Error windowError, roleError, nameError;
            GPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, &windowError.error));
            if (!window)
                continue;
            lines.append(QStringLiteral("%1 «%2» showing=%3 active=%4")
                             .arg(owned(atspi_accessible_get_role_name(window.get(), &roleError.error)),
                                 owned(atspi_accessible_get_name(window.get(), &nameError.error)))
                             .arg(has(window.get(), ATSPI_STATE_SHOWING))
                             .arg(has(window.get(), ATSPI_STATE_ACTIVE)));
        }
        return lines.join(QLatin1Char('\n'));
    }
    return QStringLiteral("(the program is not on the bus)");
}
