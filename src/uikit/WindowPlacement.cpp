#include "uikit/WindowPlacement.h"

#include "core/QuietMoments.h"
#include "platform/DesktopNotifications.h"
#include "platform/Facility.h"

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
    QuietMoments::shared().whenQuiet(window, [window, title] {
        // Qt marks such a window with a zero user time, so the window manager leaves the focus where it is.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->raise();
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            Facility<DesktopNotifications>::get()->show(QStringLiteral("Quenvale"), title);
    });
}

namespace {
// Sizes the window to the wanted size within the area less its frame, and stands the frame centred on the point
// and inside the area. move() places a top-level window's frame.
void place(QWidget* window, QSize wanted, bool fixed, const QRect& area, QPoint centre, const QMargins& frame)
{
    const QSize size = wanted.boundedTo(area.size().shrunkBy(frame));
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(centre);
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    window->move(outer.topLeft());
}

// The window manager's frame is known only once it has taken the window: the window is placed again then, with
// its title bar and borders counted, once.
class PlaceWhenFramed final : public QObject {
public:
    PlaceWhenFramed(QWidget* window, QSize wanted, bool fixed, const QRect& area, QPoint centre)
        : QObject(window)
        , m_wanted(wanted)
        , m_fixed(fixed)
        , m_area(area)
        , m_centre(centre)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && window->windowHandle()) {
            const QMargins frame = window->windowHandle()->frameMargins();
            if (!frame.isNull()) {
                window->removeEventFilter(this);
                deleteLater();
                place(window, m_wanted, m_fixed, m_area, m_centre, frame);
            }
        }
        return false;
    }

private:
    QSize m_wanted;
    bool m_fixed;
    QRect m_area;
    QPoint m_centre;
};
} // namespace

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
    const QPoint centre = anchor ? anchor->frameGeometry().center() : area.center();
    place(window, size, fixed, area, centre, QMargins());
    new PlaceWhenFramed(window, size, fixed, area, centre);
}
