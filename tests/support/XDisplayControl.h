#pragma once

#include <QRect>
#include <QString>

#include <utility>

typedef struct _XDisplay Display;

// The test's own connection to its display, for what a user, a window manager or another client does there: put the
// keyboard focus on no window or on the pointer's, open a window that covers part of another, open a window of this
// very process.
class XDisplayControl final {
public:
    explicit XDisplayControl(const QString& displayName);
    ~XDisplayControl();
    XDisplayControl(const XDisplayControl&) = delete;
    XDisplayControl& operator=(const XDisplayControl&) = delete;

    [[nodiscard]] bool isOpen() const { return m_display != nullptr; }
    void focusNone();
    void focusPointerRoot();
    void focus(quint64 window);
    // The server's focus window now (0 for none, 1 for PointerRoot).
    [[nodiscard]] quint64 focus() const;
    // The top-level window under the pointer (0 for none) and where the pointer is, in root coordinates.
    [[nodiscard]] std::pair<quint64, QPoint> pointer() const;
    // The window's area on the screen, in root coordinates.
    [[nodiscard]] QRect onScreen(quint64 window) const;
    // The window manager's own window (the one _NET_SUPPORTING_WM_CHECK names; openbox focuses it while no window is
    // active); 0 without one.
    [[nodiscard]] quint64 windowManagerWindow() const;
    // Pings the window (it must take _NET_WM_PING) and waits for its answer, which its client gives only once it has
    // handled every event the server sent it before; false when none came within the deadline.
    [[nodiscard]] bool answersPing(quint64 window, int deadlineMs);
    // Whether a window manager holds the screen.
    [[nodiscard]] bool windowManagerRunning() const;
    // A window the window manager does not manage, shown above the others over that area; with ofThisProcess, one
    // that says it belongs to this process (its _NET_WM_PID), as a notice of the program's own does.
    quint64 cover(const QRect& area, bool ofThisProcess = false);
    // A window of this process (its _NET_WM_PID), shown and managed as any application's; it reads no events.
    quint64 ownWindow();
    // Starts counting the changes of the core keyboard's map that the server tells its clients of (a window manager
    // reloads its keyboard and its key grabs at each).
    void countKeyboardMapChanges();
    // The changes told of since countKeyboardMapChanges(); -1 without XKB.
    [[nodiscard]] int keyboardMapChanges();
    // How many of the text's distinct characters the core keyboard's map has on some key.
    [[nodiscard]] int charactersOnTheKeyboard(const QString& text) const;
    // Turns Caps Lock on or off, as the user's key does.
    void setCapsLock(bool on);
    [[nodiscard]] bool capsLockOn() const;

private:
    Display* m_display = nullptr;
    int m_xkbEvent = -1;
    int m_mapChanges = 0;
    long m_pings = 0;
};
