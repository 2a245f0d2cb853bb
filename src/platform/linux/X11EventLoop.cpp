/*
 * Runs one X connection on a thread of its own and records Xlib errors for the whole process
 * instead of letting them end it. Other threads queue work with post() or runSync() and wake the
 * loop through an eventfd; the loop runs that work, passes pending events to the handler, then
 * sleeps on the X socket and the eventfd together. The mutex guards the queue and the stop flag.
 * Once the connection is marked lost, queued work is dropped rather than run.
 */
#include "platform/linux/X11EventLoop.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <future>

namespace {
// One slot per thread: an error lands with the thread that was reading the connection when it
// arrived, and a later error overwrites an earlier one.
thread_local int t_lastError = 0;

int recordError(Display*, XErrorEvent* event)
{
    t_lastError = event->error_code;
    return 0;
}

// Xlib's default ends the program when the display goes away; the connection's own flag says it instead.
int ignoreIOError(Display*)
{
    return 0;
}

void markLost(Display*, void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}
} // namespace

void X11EventLoop::installErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // XInitThreads has to come before other Xlib calls, which is why both ways of opening a
        // display pass through here first.
        XInitThreads();
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(ignoreIOError);
    });
}

void X11EventLoop::watchConnection(Display* display, std::atomic<bool>* lost)
{
    XSetIOErrorExitHandler(display, markLost, lost);
}

int X11EventLoop::takeLastError()
{
    // Reading clears the slot. Requests are buffered, so a caller that wants the errors of its own
    // requests must call XSync first.
    return std::exchange(t_lastError, 0);
}

Display* X11EventLoop::openDisplay(const QString& displayName, QString* error)
{
    installErrorHandler();
    const QByteArray name = displayName.toLocal8Bit();
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display && error)
        *error = QStringLiteral("display X non raggiungibile");
    return display;
}

std::unique_ptr<X11EventLoop> X11EventLoop::open(const QString& displayName, QString* error)
{
    installErrorHandler();
    const QByteArray name = displayName.toLocal8Bit();
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        if (error)
            *error = QStringLiteral("display X non raggiungibile (%1)")
                         .arg(displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName);
        return nullptr;
    }
    return std::unique_ptr<X11EventLoop>(new X11EventLoop(display));
}

X11EventLoop::X11EventLoop(Display* display)
    : m_display(display)
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    watchConnection(m_display, &m_lost);
}

X11EventLoop::~X11EventLoop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const quint64 one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    // Work still queued must run (callers may be waiting on it) before the connection goes. A lost
    // connection is left alone: Xlib must not be called on it again.
    if (!m_lost) {
        for (auto& work : m_work)
            work(m_display);
        XCloseDisplay(m_display);
    }
    ::close(m_wakeFd);
}

void X11EventLoop::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void X11EventLoop::post(std::function<void(Display*)> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    const quint64 one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
}

bool X11EventLoop::runSync(std::function<void(Display*)> work, std::chrono::milliseconds deadline)
{
    if (m_lost)
        return false;
    // On the loop thread, waiting would block the very thread that has to do the work, and before
    // start() nobody serves the queue; in both cases the work runs right here.
    if (isLoopThread() || !m_thread.joinable()) {
        work(m_display);
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    post([work = std::move(work), done](Display* d) {
        work(d);
        done->set_value();
    });
    return finished.wait_for(deadline) == std::future_status::ready;
}

void X11EventLoop::run()
{
    const int xfd = ConnectionNumber(m_display);
    for (;;) {
        std::deque<std::function<void(Display*)>> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // Swapping the queue out lets the work run without the mutex, so it may call post()
            // itself.
            work.swap(m_work);
        }
        for (auto& w : work)
            if (!m_lost)
                w(m_display);
        if (m_lost) { // nothing more to read: only wake up for work and the stop
            pollfd wake { m_wakeFd, POLLIN, 0 };
            ::poll(&wake, 1, 200);
            quint64 value = 0;
            (void)::read(m_wakeFd, &value, sizeof value);
            continue;
        }
        // Events already read into Xlib's own queue no longer show on the socket, so that queue is
        // emptied before poll(); otherwise they could wait out the 200 ms.
        while (!m_lost && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (m_handler)
                m_handler(m_display, event);
        }
        XFlush(m_display);
        pollfd fds[2] = { { xfd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        ::poll(fds, 2, 200);
        if (fds[1].revents & POLLIN) {
            // One read resets the eventfd counter, so three posts before it cost one wake-up and
            // the next pass takes all three pieces of work together.
            quint64 value = 0;
            (void)::read(m_wakeFd, &value, sizeof value);
        }
    }
}
