#pragma once

#include <atomic>
#include <chrono>
#include <deque>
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
    // Whether the window's client answers pings.
    [[nodiscard]] bool takesPings(unsigned long window) const;
    // Readies questions to the window that are asked without waiting: pings where its client takes them, else
    // repaints of its spots that no other window covers (the damage objects that see them are made here, once).
    // False when it can be asked neither way. Until stopAsking(), ask() and answerTo() are about this window.
    bool startAsking(unsigned long window);
    // Asks the window startAsking() readied, without waiting, for an answer once its client has handled every event
    // sent before; the question's serial, which answerTo() finds in the answer among the events read later.
    unsigned long ask();
    // The serial of the question the event answers; 0 when it answers none. An answer to a repaint answers the
    // earliest question whose spot it covers, and every one before it.
    [[nodiscard]] unsigned long answerTo(const XEvent& event);
    void stopAsking();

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

    // A window of the client whose repaint is watched, with where it lies on the screen.
    struct Probe {
        unsigned long window;
        unsigned long damage;
        int rootX, rootY, width, height;
    };
    struct Spot {
        int x, y; // in the probe's window
    };
    // A repaint question: the spot of each probe it was told was exposed (none where no spot of it is uncovered).
    struct Repaint {
        unsigned long serial;
        std::vector<std::optional<Spot>> spots;
    };

    unsigned long ping(unsigned long window);
    bool pingAnswered(unsigned long target, std::chrono::steady_clock::time_point deadline);
    bool redrawnOnRequest(unsigned long target, std::chrono::steady_clock::time_point deadline);
    // The probes of the target's windows on screen; `viewable` says whether any of it is.
    std::vector<Probe> watchRepaints(unsigned long target, bool& viewable);
    void unwatch(const std::vector<Probe>& probes);
    // Tells each probe's window that a spot of it lost its content; false when no spot of any is uncovered.
    bool exposeSpots(
        const std::vector<Probe>& probes, const std::vector<Area>& above, std::vector<std::optional<Spot>>& spots);
    [[nodiscard]] bool repaints(const XEvent& event, const Probe& probe, const std::optional<Spot>& spot) const;
    std::vector<Area> areasAbove(unsigned long target);
    std::optional<Spot> uncoveredSpot(const Probe& probe, const std::vector<Area>& above);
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
    // The window being asked without waiting, and how.
    unsigned long m_asked = 0;
    bool m_askedByPing = false;
    std::vector<Probe> m_askedProbes;
    std::vector<Area> m_askedAbove;
    std::deque<Repaint> m_repaints; // the repaint questions not answered yet, in order
};
