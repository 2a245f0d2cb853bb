#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct wl_display;
struct wl_interface;

// The program's own connection to the Wayland compositor (its windows may be on XWayland meanwhile),
// with the globals the compositor offered when it was made. Calls from one thread at a time.
class WaylandConnection final {
public:
    // name: a socket name or path (empty: $WAYLAND_DISPLAY); none with the reason when it cannot connect.
    static std::optional<WaylandConnection> connect(const QString& name, QString* error);
    ~WaylandConnection();
    WaylandConnection(WaylandConnection&&) noexcept;
    WaylandConnection& operator=(WaylandConnection&&) = delete;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Whether the compositor offered a global of that interface.
    [[nodiscard]] bool offers(const char* interfaceName) const;
    // A proxy bound to the first global of that interface (version capped); null when not offered.
    void* bind(const char* interfaceName, const wl_interface* interface, unsigned version);
    // Waits until the compositor has handled every request sent so far; false when the connection
    // failed or the compositor did not answer within the deadline (the connection then counts as lost).
    bool sync(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    // The same, calling atAnswer when the answer is handled: events the compositor queued before it are handled by
    // then, and the ones it queued after are not yet.
    bool sync(std::chrono::milliseconds deadline, const std::function<void()>& atAnswer);
    // Handles the events already come, without waiting for more; false when the connection failed.
    bool handleArrived();
    void flush();
    [[nodiscard]] bool isAlive() const;
    [[nodiscard]] wl_display* display() const;

private:
    struct State;
    explicit WaylandConnection(std::unique_ptr<State> state);
    // Handles the events that have come, then reads the socket and handles what it brings: with until, until it holds
    // or the deadline passes (then the connection counts as lost); without, once and without waiting. Whether the
    // connection is alive after.
    bool handleEvents(const bool* until, std::chrono::milliseconds deadline);
    std::unique_ptr<State> m_state;
};
