#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class WaylandConnection;

// Whether the compositor moved the keyboard focus, read on the very connection a virtual keyboard sends its keys
// on: a wlroots compositor marks the window it gives the focus to as active in its list of windows, and queues that
// change on every connection following the list at the moment it moves the focus. So a change read before the
// answer to a round trip happened before the keys sent ahead of that round trip reached anyone; a change read after
// it happened after they were delivered. Followed for one typing: between typings the list's titles would pile up
// unread in the connection, and a compositor drops a client whose buffer fills.
class ToplevelActivation final {
public:
    // Starts following the list; none when the compositor does not offer one.
    static std::unique_ptr<ToplevelActivation> follow(WaylandConnection& connection);
    ~ToplevelActivation(); // stops following
    ToplevelActivation(const ToplevelActivation&) = delete;
    ToplevelActivation& operator=(const ToplevelActivation&) = delete;

    // Waits for a round trip: how many times the active window had changed when the compositor answered (counted
    // from the start of the following); none when the connection failed.
    [[nodiscard]] std::optional<quint64> changesAtRoundTrip();
    // Without waiting: the changes read so far, the ones already come included.
    [[nodiscard]] std::optional<quint64> changesNow();

    struct State;

private:
    ToplevelActivation(WaylandConnection& connection, std::unique_ptr<State> state);
    WaylandConnection& m_connection;
    std::unique_ptr<State> m_state;
};
