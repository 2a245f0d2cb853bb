#pragma once

#include "platform/ChildProcess.h"

#include <QSize>
#include <QString>

#include <memory>

// A private X display for a test: Xvfb on a free display number with openbox as window manager,
// both stopped when the session goes. Ready (isRunning) once Xvfb reported its display and openbox
// announced itself on the root window; otherwise error() names the peer that failed and why.
class XvfbSession final {
public:
    // The keys the window manager holds for itself: none, or the window menu's Alt+Space as openbox holds it on
    // a desktop (a shortcut of the program's then cannot be registered).
    enum class ManagerKeys { none, windowMenu };
    explicit XvfbSession(QSize screen = QSize(1024, 768), ManagerKeys keys = ManagerKeys::none);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QString error() const { return m_error; }
    // ":<n>"
    [[nodiscard]] QString displayName() const { return m_display; }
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
    QString m_display;
    QString m_error;
    bool m_running = false;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_windowManager;
};
