#include "uikit/WindowPlacement.h"

#include "core/QuietMoments.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopSession.h"
#include "platform/FrontmostApplication.h"
#include "platform/WindowFocusMarks.h"
#include "uikit/KitText.h"
#include "uikit/WindowFit.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void bringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    // show() alone leaves a minimized window minimized: its state has to be cleared.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // A window being mapped now gets the focus from the window manager, as every new window does. Asked for
    // here, the activation would wait until the window is mapped and then be sent whatever the user did
    // meanwhile: on a busy machine seconds later, taking the keys from the window they went on to.
    const bool mapped = window->isVisible();
    window->show();
    window->raise();
    if (mapped)
        window->activateWindow();
}

namespace {
// The window of ours the user is in, or is about to be in: the active one, else a window of ours on the screen that
// takes the focus (one brought to the front is activated only once mapped, after a notice shown meanwhile).
QWidget* frontWindowOfOurs(const QWidget* except)
{
    if (QWidget* active = QApplication::activeWindow(); active && active != except)
        return active;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate != except && candidate->isVisible() && candidate->windowType() == Qt::Window
            && !candidate->testAttribute(Qt::WA_ShowWithoutActivating)
            && !candidate->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return candidate;
    return nullptr;
}

// Where the user works in a window of ours, on the screen: the showing parts of its controls that take the focus
// (buttons, fields, links; not the areas that hold them), and of its words.
WindowFit::Contents contentsOf(const QWidget* window)
{
    WindowFit::Contents contents;
    const auto takesFocus = [](const QWidget* widget) { return widget->focusPolicy() != Qt::NoFocus; };
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow())
            continue;
        const bool words = qobject_cast<const QLabel*>(widget) || qobject_cast<const KitText*>(widget);
        if (!words && !takesFocus(widget))
            continue;
        if (takesFocus(widget)) {
            const auto inside = widget->findChildren<QWidget*>();
            if (std::any_of(inside.begin(), inside.end(), [&](const QWidget* w) { return w->isVisible() && takesFocus(w); }))
                continue;
        }
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.isEmpty())
            continue;
        (takesFocus(widget) ? contents.controls : contents.words)
            .append(QRect(widget->mapToGlobal(shown.topLeft()), shown.size()));
    }
    return contents;
}

// Over the window the user is in, the notice would hide what they type or click (a button of ours, the field
// dictated into, and the proof that the window took the keys): it stands beside that window where the screen has
// room, else over a part of ours that holds none of its controls and as few of its words as may be. Ours when one is in front, else the desktop's
// frontmost application's.
void keepClearOfFront(QWidget* notice, const QWidget* ours)
{
    if (ours && ours->isVisible())
        WindowFit::keepClearOf(notice, ours->frameGeometry(), contentsOf(ours));
    else if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        if (const auto front = QuietMoments::shared().frontmost()->frontmostFrame())
            WindowFit::keepClearOf(notice, *front);
}

// The notice belongs to front: the window manager keeps it above that window.
void belongTo(QWidget* notice, const QWidget* front)
{
    QWindow* handle = notice->windowHandle();
    if (!handle || !front || !front->windowHandle() || handle->transientParent() == front->windowHandle())
        return;
    handle->setTransientParent(front->windowHandle());
    notice->raise();
}

// Gives a window shown without the focus its focus back at the user's press in it. An X11 window manager decides a
// window's focus as it maps it: there, once the window shows, it takes input again, so that the user can go to it from
// the keyboard (Alt+Tab, the task list) without its being given the focus now. Sway decides later, as the window's
// surface arrives: there only the press gives it back.
class FocusOnPress final : public QObject {
public:
    FocusOnPress(QWidget* window, std::shared_ptr<WindowFocusMarks> marks)
        : QObject(window)
        , m_window(window)
        , m_marks(std::move(marks))
        , m_inputOnceShown(!isWaylandSession())
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            takeInputAgain();
            m_window->activateWindow();
            m_marks->takeFocusAtPress(m_window->winId());
        } else if (event->type() == QEvent::Expose && m_inputOnceShown) {
            // The window reads as shown once the toolkit has handled the event.
            QTimer::singleShot(0, this, [this] {
                if (m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) && m_window->windowHandle()
                    && m_window->windowHandle()->isExposed()) {
                    takeInputAgain();
                    m_marks->takeInputAgain(m_window->winId());
                }
            });
        }
        return false;
    }

private:
    // The toolkit's own flag and the native window's, without showing the window anew.
    void takeInputAgain()
    {
        m_window->overrideWindowFlags(m_window->windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
        if (QWindow* handle = m_window->windowHandle())
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }

    QWidget* m_window;
    std::shared_ptr<WindowFocusMarks> m_marks;
    bool m_inputOnceShown;
};

// Where the window manager gives every window the focus as it maps, whatever the window asks, a window about to show
// takes none until the user presses a button in it.
void takeNoFocusUntilPressed(QWidget* window)
{
    const auto marks = QuietMoments::shared().windowFocusMarks();
    if (!marks->isAvailable() || window->isVisible())
        return;
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (!marks->markTakesNoFocus(window->winId()))
        return;
    // Once, however often the window is presented. (A class without its own meta-object cannot be looked up
    // among the window's children: any child would pass for it.)
    static const char* const watched = "qvFocusOnPress";
    if (!window->property(watched).toBool()) {
        window->setProperty(watched, true);
        window->windowHandle()->installEventFilter(new FocusOnPress(window, marks));
    }
}
} // namespace

void presentUnasked(QWidget* window, const QString& title)
{
    if (!window)
        return;
    // Never modal: a modal window holds the program's other windows, and the window manager hands it the focus.
    window->setWindowModality(Qt::NonModal);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QuietMoments::shared().whenQuiet(window, [window, title] {
        // The window manager puts a window that takes no focus under the focused one, unless it belongs to it. As a
        // dialog the notice belongs to our window in front, or with none to all of ours (Qt names the program then):
        // it shows above them instead of hidden beneath the one the user is in.
        if (window->windowType() == Qt::Window)
            window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        takeNoFocusUntilPressed(window);
        window->winId();
        if (!window->parentWidget()) {
            belongTo(window, frontWindowOfOurs(window));
            // A window of ours that comes to the front later (one the start brings up after the notice) would
            // cover it: the notice follows the window the user is in. Once, however often it is presented.
            static const char* const follows = "qvFollowsOurFrontWindow";
            if (!window->property(follows).toBool()) {
                window->setProperty(follows, true);
                QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window, [window] {
                    if (!window->isVisible())
                        return;
                    QWidget* front = frontWindowOfOurs(window);
                    belongTo(window, front);
                    if (front)
                        keepClearOfFront(window, front);
                });
                // The window in front changes its controls (the next page of a flow takes the focus): a notice over
                // it moves off the new ones, once they are laid out.
                QObject::connect(qApp, &QApplication::focusChanged, window, [window](QWidget*, QWidget* now) {
                    if (!now || now->window() == window)
                        return;
                    QTimer::singleShot(0, window, [window] {
                        QWidget* front = frontWindowOfOurs(window);
                        if (window->isVisible() && front && front->isVisible())
                            keepClearOfFront(window, front);
                    });
                });
            }
        }
        // Qt marks such a window with a zero user time, so the window manager leaves the focus where it is. A
        // native window made before the attribute was set carries the mark only on its handle.
        if (QWindow* handle = window->windowHandle())
            handle->setProperty("_q_showWithoutActivating", true);
        keepClearOfFront(window, window->parentWidget() ? nullptr : frontWindowOfOurs(window));
        window->show();
        window->raise();
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            QuietMoments::shared().notifications()->show(QStringLiteral("Quenvale"), title);
    });
}

void fitAndCentre(QWidget* window)
{
    if (!window)
        return;
    QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = anchor && anchor->isVisible() ? anchor->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window of its own opens on the screen under the pointer.
    if (window->isWindow() && !(anchor && anchor->isVisible()))
        window->setScreen(screen);
    const QRect area = screen->availableGeometry();
    const bool fixed = window->minimumSize() == window->maximumSize();
    QSize size = window->size();
    if (QLayout* layout = window->layout(); !fixed && layout && layout->hasHeightForWidth()) {
        // The layout would make the narrowest form of its wrapped texts the window's minimum height.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        window->setMinimumSize(0, 0);
        const int width = std::min(window->sizeHint().width(), area.width());
        size = QSize(width, layout->totalHeightForWidth(width));
    }
    if (fixed) {
        // A fixed size as far as the screen has room for it.
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        WindowFit::keepOnScreen(window, size, size);
        window->setMaximumSize(size);
        return;
    }
    WindowFit::keepOnScreen(window, size, window->minimumSize());
}
