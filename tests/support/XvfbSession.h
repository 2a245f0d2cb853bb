#pragma once

#include "platform/ChildProcess.h"

#include <QSize>
#include <QString>

#include <memory>

class QDeadlineTimer;

// The window managers a test display can run. openbox is the one most tests have; the others differ in what typing
// into other windows depends on: where the keyboard focus goes while no window is active (fluxbox leaves it on the
// root window, icewm on a window of its own), how they frame a client (icewm nests it in a container of its own) and
// how they give new windows the focus.
enum class WindowManager { openbox, fluxbox, icewm };

// The window manager's program (also a name for a test's parameter).
[[nodiscard]] QString windowManagerProgram(WindowManager manager);

// A private X display for a test: Xvfb on a free display number with a window manager (openbox unless asked), both
// stopped when the session goes. Ready (isRunning) once Xvfb reported its display and the window manager announced
// itself on the root window and took the keyboard focus from the server's default; otherwise error() names the peer
// that failed and why.
class XvfbSession final {
public:
    // The keys the window manager holds for itself: none, or the window menu's Alt+Space as openbox holds it on
    // a desktop (a shortcut of the program's then cannot be registered). Only openbox is asked to hold it.
    enum class ManagerKeys { none, windowMenu };
    explicit XvfbSession(QSize screen = QSize(1024, 768), WindowManager manager = WindowManager::openbox,
        ManagerKeys keys = ManagerKeys::none);
    explicit XvfbSession(WindowManager manager)
        : XvfbSession(QSize(1024, 768), manager)
    {
    }
    XvfbSession(QSize screen, ManagerKeys keys)
        : XvfbSession(screen, WindowManager::openbox, keys)
    {
    }
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QString error() const { return m_error; }
    // ":<n>"
    [[nodiscard]] QString displayName() const { return m_display; }
    [[nodiscard]] WindowManager windowManager() const { return m_manager; }
    // Where the window manager keeps the keyboard focus while no window is active, as it put it at its start: a window
    // of its own, or the root window.
    [[nodiscard]] quint64 idleFocus() const { return m_idleFocus; }
    // Starts a program on this display.
    std::unique_ptr<ChildProcess> spawn(const QString& program, const QStringList& arguments) const;
    // Stops the window manager and the server now (a display that goes away).
    void stop();
    // The window manager's process, for a test that pauses it (0 when none runs).
    [[nodiscard]] qint64 windowManagerPid() const { return m_windowManager ? m_windowManager->pid() : 0; }
    // Runs xdotool on this display; true when it succeeded.
    bool xdotool(const QStringList& arguments) const;
    [[nodiscard]] CommandResult xdotoolResult(const QStringList& arguments) const;

private:
    [[nodiscard]] bool startWindowManager(const QString& base, const QDeadlineTimer& deadline);

    QString m_display;
    QString m_error;
    bool m_running = false;
    WindowManager m_manager;
    ManagerKeys m_keys;
    quint64 m_idleFocus = 0;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_windowManager;
};
