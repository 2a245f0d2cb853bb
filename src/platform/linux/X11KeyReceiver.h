#pragma once

#include <QString>

typedef struct _XDisplay Display;

// Which application's window the keys sent now reach: the one holding the keyboard focus, or the one under the
// pointer while the focus follows the pointer. Keys that reach no application have no receiver, with the reason:
// no focus at all, the root with nothing under the pointer, a window of the window manager's own (its focus holder
// while no window is active, a frame), or a window of this program the user did not dictate into.
class X11KeyReceiver final {
public:
    struct Found {
        unsigned long focus = 0; // the server's focus as it was read (a window, PointerRoot or the root)
        unsigned long client = 0; // the top-level window of the application the keys reach; 0 when none
        QString refusal; // why there is none, for the log
    };

    explicit X11KeyReceiver(Display* display);

    [[nodiscard]] Found find(bool ownWindowsChosen) const;
    // Whether the keys still reach the client found before, given the server's focus as just read: no further question
    // while the focus stays on the same window. The focus may move within the client (to another of its windows);
    // `current` follows it then.
    [[nodiscard]] bool stillReaches(Found& current, unsigned long focus, bool ownWindowsChosen) const;

private:
    [[nodiscard]] unsigned long windowUnderPointer() const;
    [[nodiscard]] unsigned long managedAncestor(unsigned long window) const;
    [[nodiscard]] unsigned long managedDescendant(unsigned long window, int depth) const;
    [[nodiscard]] unsigned long topLevelOf(unsigned long window) const;
    [[nodiscard]] bool windowManagerRunning() const;
    [[nodiscard]] bool hasProperty(unsigned long window, unsigned long property) const;
    [[nodiscard]] long pidOf(unsigned long window) const;

    Display* m_display;
    unsigned long m_wmState;
    unsigned long m_wmPid;
    unsigned long m_wmSelection; // WM_S<screen>: owned by the running window manager
};
