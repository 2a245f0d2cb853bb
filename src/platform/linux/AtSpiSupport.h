#pragma once

// Shared by the AT-SPI facilities: owning handles and the search for the focused object. Included
// only by .cpp files of this folder (GLib's headers).
#include <atspi/atspi.h>

#include <QString>

#include <chrono>
#include <memory>

namespace AtSpi {

template <class T> struct GObjectUnref {
    void operator()(T* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
    void operator()(void* p) const { g_free(p); }
};
template <class T> using GMemory = std::unique_ptr<T, GFree>;

struct ErrorSlot {
    GError* error = nullptr;
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot()
    {
        if (error)
            g_error_free(error);
    }
    GError** operator&() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};

using Deadline = std::chrono::steady_clock::time_point;

// Connects to the accessibility bus once per process; false with the reason when there is none.
bool initialise(QString* error);

// The object with the FOCUSED state in the tree of the application with that process id (any
// application when pid is 0 or below), searched within the deadline and a budget of objects. When the tree
// holds none, the object of the last focus event of that application, if it still has the focus or lost it
// only a moment ago: the dictation shortcut's key grab takes the focus from a GTK window (its element stops
// saying FOCUSED) for as long as the key is held, and the dictation needs the element it took it from.
GPtr<AtspiAccessible> findFocused(qint64 pid, Deadline deadline);

} // namespace AtSpi
