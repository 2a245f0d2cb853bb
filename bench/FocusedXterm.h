#pragma once

// The X11 typing facilities of the typing benchmarks, a real terminal to type into and the wait until it holds
// the keyboard focus.

#include "platform/FrontmostApplication.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The process whose top-level window holds the server's input focus (0 when none does).
class FocusedClient {
public:
    FocusedClient()
        : m_display(X11EventLoop::openDisplay(QString(), nullptr)) // whose error handler outlives a closed window
    {
    }
    ~FocusedClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    FocusedClient(const FocusedClient&) = delete;
    FocusedClient& operator=(const FocusedClient&) = delete;

    qint64 pid() const
    {
        if (!m_display)
            return 0;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Window w = 0;
        int revert = 0;
        XGetInputFocus(m_display, &w, &revert);
        // PointerRoot (1) and the root hold no client's window.
        for (const Window root = DefaultRootWindow(m_display); w > 1 && w != root;) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(
                    m_display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                    == Success
                && data) {
                const qint64 pid = count == 1 && format == 32 ? qint64(*reinterpret_cast<unsigned long*>(data)) : 0;
                XFree(data);
                if (pid != 0)
                    return pid;
            }
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned childCount = 0;
            if (!XQueryTree(m_display, w, &rootReturn, &parent, &children, &childCount)) {
                X11EventLoop::takeLastError(); // the window went away meanwhile
                return 0;
            }
            if (children)
                XFree(children);
            w = parent;
        }
        return 0;
    }

private:
    Display* m_display;
};

// Whether the process's window is the active one and holds the server's input focus: only both say that the keys
// reach it (the active window can still be a closed terminal, whose window id the new one may be given).
inline bool holdsTheKeys(const QProcess& process, FrontmostApplication& front, const FocusedClient& focused)
{
    const auto app = front.frontmost();
    return app && app->pid == process.processId() && focused.pid() == process.processId();
}

// Starts an xterm that writes what it reads to out (UTF-8, byte for byte).
inline void startXterm(QProcess& xterm, const QString& out)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm.setProcessEnvironment(environment);
    xterm.start(QStringLiteral("xterm"),
        { QStringLiteral("-u8"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty -icanon; exec cat > \"$0\""), out });
}

// Waits until the process holds the keys; false when it did not within the timeout.
inline bool waitUntilItHoldsTheKeys(const QProcess& process, FrontmostApplication& front, int timeoutMs)
{
    FocusedClient focused;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !holdsTheKeys(process, front, focused))
        QThread::msleep(5);
    return holdsTheKeys(process, front, focused);
}

// A new xterm that writes what it reads to out, once it holds the keys (false if it never does). The deadline only
// catches a terminal that never gets them: a window manager busy re-reading keyboard maps can take long.
inline bool startFocusedXterm(QProcess& xterm, const QString& out, FrontmostApplication& front)
{
    startXterm(xterm, out);
    return waitUntilItHoldsTheKeys(xterm, front, 900000);
}

// The X11 typer and the frontmost-window reader, or both null with the benchmark skipped and the reason given.
inline auto x11TypingFacilities(benchmark::State& state)
{
    QString error;
    auto typer = LinuxFacilities::makeX11SyntheticTyper(QString(), &error);
    auto front = LinuxFacilities::makeX11FrontmostApplication(QString(), &error);
    if (!typer || !front) {
        state.SkipWithError(error.toUtf8().constData());
        typer.reset();
        front.reset();
    }
    return std::pair { std::move(typer), std::move(front) };
}

