#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// What keeps a window the program opens on its own from taking the keyboard focus when it maps, where the window
// manager hands every new window the focus whatever the window asks: sway does so for XWayland's windows, and fluxbox
// for any, a zero user time notwithstanding, unless the window takes no input at all. Installed wherever the program's
// windows are X ones; without X windows the Null one stays.
class WindowFocusMarks {
public:
    virtual ~WindowFocusMarks() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Before the native window maps, its input hint already off: it also leaves out the offer to take the focus, so
    // the window manager maps it without the focus. False when the window could not be marked.
    virtual bool markTakesNoFocus(quintptr nativeWindow) = 0;
    // At the user's press in a window so marked: it takes input again (its input hint and its offer back). Where the
    // window manager already made it the active window at that press, it could not hand a window taking no input the
    // keyboard focus, and asks no more (sway): the window takes the focus itself. False when it could not be marked.
    virtual bool takeFocusAtPress(quintptr nativeWindow) = 0;
    // Once a window so marked has mapped, where the window manager decided its focus as it mapped it (any X11 one): it
    // takes input again, so that the user can go to it from the keyboard, without being given the focus now.
    virtual bool takeInputAgain(quintptr nativeWindow) = 0;

    static std::shared_ptr<WindowFocusMarks> makeNull();
};
