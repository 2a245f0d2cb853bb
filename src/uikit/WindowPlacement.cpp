#include "uikit/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void bringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    // show() alone leaves a minimized window minimized: its state has to be cleared.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void fitAndCentre(QWidget* window)
{
    if (!window)
        return;
    QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (anchor && !anchor->isVisible())
        anchor = nullptr;
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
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
    size = size.boundedTo(area.size());
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
    QRect frame(QPoint(), size);
    frame.moveCenter(anchor ? anchor->geometry().center() : area.center());
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    window->move(frame.topLeft());
}
