#pragma once

#include "platform/ChildProcess.h"

#include <QMap>
#include <QRect>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A private Wayland desktop for a test: sway on its headless backend (no seat devices) with XWayland,
// run as an unprivileged user when the test runs as root (nobody), in a runtime folder of its own, and
// stopped when the session goes. Ready (isRunning) once sway's socket, its IPC and XWayland's display
// name are known; otherwise error() says what failed, with the end of sway's log.
class SwaySession final {
public:
    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QString error() const { return m_error; }
    // The compositor's socket as a path (a WAYLAND_DISPLAY any client can use).
    [[nodiscard]] QString waylandSocket() const { return m_runtimeDir + QLatin1Char('/') + m_waylandName; }
    // XWayland's display (":<n>").
    [[nodiscard]] QString xDisplay() const { return m_xDisplay; }
    // The configuration file sway was started with (a test adds lines, then reloads sway).
    [[nodiscard]] QString configFile() const { return m_runtimeDir + QStringLiteral("/config"); }
    // The folder the session's user owns: files its programs write go here.
    [[nodiscard]] QString runtimeDir() const { return m_runtimeDir; }
    // What a program of this session finds in its environment (Wayland, XWayland, IPC, a UTF-8 locale).
    [[nodiscard]] QMap<QString, QString> environment() const;
    // Stops the compositor now (a desktop that goes away); the runtime folder stays until the session goes.
    void stop();
    // Starts a program in the session as its user.
    std::unique_ptr<ChildProcess> spawn(const QString& program, const QStringList& arguments) const;
    // A terminal (foot, or xterm -e) whose shell writes every byte it receives to out, unechoed and without
    // the line discipline's buffering; null unless its window gets the focus (focusedAs, as focusedWindow
    // names it) and the shell is ready.
    std::unique_ptr<ChildProcess> startTerminal(
        const QString& program, const QStringList& arguments, const QString& focusedAs, const QString& out) const;
    // Runs swaymsg against this compositor; its standard output, or none when it failed.
    [[nodiscard]] std::optional<QByteArray> swaymsg(const QStringList& arguments) const;
    // The focused window as sway's tree names it: its app_id for a native window, "x11:" and its class
    // for an XWayland one; empty when no window has the focus.
    [[nodiscard]] QString focusedWindow() const;
    // The titles of the windows the compositor shows, focused or not.
    [[nodiscard]] QStringList windowNames() const;
    // The process owning the focused window (0 when none).
    [[nodiscard]] qint64 focusedProcess() const;
    // The title of the focused window; empty when no window has the focus.
    [[nodiscard]] QString focusedTitle() const;
    // Where the window with that title lies in the compositor's layout; none when it shows no such window.
    [[nodiscard]] std::optional<QRect> windowRect(const QString& title) const;
    // The seat's cursor moved to that point of the layout (the window under it is entered).
    [[nodiscard]] bool moveTo(QPoint point) const;
    // A click of the seat's left button at that point of the layout, as a pointer would give it (the seat needs a
    // pointer device for its clients to get it).
    [[nodiscard]] bool clickAt(QPoint point) const;

private:
    [[nodiscard]] QJsonObject focusedTreeNode() const;
    [[nodiscard]] QStringList asUser(const QMap<QString, QString>& environment) const;

    QString m_runtimeDir;
    QString m_waylandName;
    QString m_xDisplay;
    QString m_ipcSocket;
    QString m_log;
    QString m_error;
    bool m_running = false;
    bool m_asNobody = false;
    std::unique_ptr<ChildProcess> m_compositor;
};
