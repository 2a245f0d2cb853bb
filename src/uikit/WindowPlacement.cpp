#include "uikit/WindowPlacement.h"

#include "core/QuietMoments.h"
#include "platform/DesktopNotifications.h"
#include "uikit/WindowFit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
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

void presentUnasked(QWidget* window, const QString& title)
{
    if (!window)
        return;
    // Never modal: a modal window holds the program's other windows, and the window manager hands it the focus.
    window->setWindowModality(Qt::NonModal);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QuietMoments::shared().whenQuiet(window, [window, title] {
        // Qt marks such a window with a zero user time, so the window manager leaves the focus where it is. A
        // native window made before the attribute was set carries the mark only on its handle.
        if (QWindow* handle = window->windowHandle())
            handle->setProperty("_q_showWithoutActivating", true);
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
