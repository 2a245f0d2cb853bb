#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

// Whether the client of a window has handled every event sent to it before now: its answer to a ping
// (_NET_WM_PING) where it takes pings, else its redrawing of a spot it was told to repaint (a synthetic Expose, seen
// through the DAMAGE extension). Either answer comes out of the client's own event queue, behind every key sent before.
class X11ReadProof final {
public:
    using EventObserver = std::function<void(const XEvent&)>;

    // observe: sees every event read on the connection while waiting (the keyboard map's notices among them).
    X11ReadProof(Display* display, const std::atomic<bool>& lost, EventObserver observe);
    X11ReadProof(const X11ReadProof&) = delete;
    X11ReadProof& operator=(const X11ReadProof&) = delete;

    // A window that is gone has no keys left to read. False when it gave no answer within kReadWait.
    [[nodiscard]] bool caughtUp(unsigned long window);
    // Whether the window's client answers pings: only then can it be asked without waiting.
    [[nodiscard]] bool takesPings(unsigned long window) const;
    // Asks, without waiting, for an answer once the client has handled every event sent before; the question's
    // serial, which answerTo() finds in the answer among the events read later.
    unsigned long ask(unsigned long window);
    // The serial of the question the event answers; 0 when it answers none.
    [[nodiscard]] unsigned long answerTo(const XEvent& event) const;

private:
    // A client that takes longer than this to show it read its keys is taken to be hung, not busy.
    static constexpr std::chrono::milliseconds kReadWait { 5000 };

    struct Area {
        int x, y, width, height; // root coordinates
        [[nodiscard]] bool holds(int px, int py) const
        {
            return px >= x && py >= y && px < x + width && py < y + height;
        }
    };

    bool pingAnswered(unsigned long target, std::chrono::steady_clock::time_point deadline);
    bool redrawnOnRequest(unsigned long target, std::chrono::steady_clock::time_point deadline);
    std::vector<Area> areasAbove(unsigned long target);
    std::optional<std::pair<int, int>> uncoveredSpot(
        unsigned long window, int width, int height, const std::vector<Area>& above);
    bool awaitEvent(std::chrono::steady_clock::time_point deadline, const std::function<bool(const XEvent&)>& match);
    void drainEvents();

    Display* m_display;
    const std::atomic<bool>& m_lost;
    EventObserver m_observe;
    unsigned long m_wmProtocols;
    unsigned long m_wmPing;
    int m_damageEvent = -1; // event base of DAMAGE; -1 without it
    std::minstd_rand m_random { 60 };
    // Far from the window manager's pings, which carry the server's time in milliseconds.
    unsigned long m_pingSerial = 0x40000000UL + m_random() % 0x10000000UL;
};
