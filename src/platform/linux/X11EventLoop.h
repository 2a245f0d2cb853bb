#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

// One X connection served by a thread of its own: it reads the events and runs the work handed to
// it, so every Xlib call on this connection happens on that one thread.
class X11EventLoop final {
public:
    using EventHandler = std::function<void(Display*, XEvent&)>;

    static std::unique_ptr<X11EventLoop> open(const QString& displayName, QString* error);
    ~X11EventLoop();
    X11EventLoop(const X11EventLoop&) = delete;
    X11EventLoop& operator=(const X11EventLoop&) = delete;

    // Set before start().
    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }
    void start();
    // Runs the work on the loop's thread and waits for it; false when the deadline passed first
    // (the work still runs later, so it must not reference the caller's stack then: use shared state).
    bool runSync(
        std::function<void(Display*)> work, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));
    void post(std::function<void(Display*)> work);
    [[nodiscard]] bool isLoopThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The X error code of the requests made since the last call (0: none); loop thread only.
    static int takeLastError();
    // Installs the program's error handlers, which record instead of exiting (once per process).
    static void installErrorHandler();
    // Installs the error handlers and opens the display (empty name: $DISPLAY); null with a reason when
    // it cannot be reached.
    static Display* openDisplay(const QString& displayName, QString* error);
    // A lost connection sets the flag instead of ending the program; every later call on it is a no-op.
    static void watchConnection(Display* display, std::atomic<bool>* lost);
    [[nodiscard]] bool isConnectionLost() const { return m_lost.load(); }

private:
    explicit X11EventLoop(Display* display);
    void run();

    Display* m_display;
    std::atomic<bool> m_lost = false;
    int m_wakeFd = -1;
    EventHandler m_handler;
    std::mutex m_mutex;
    std::deque<std::function<void(Display*)>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};
