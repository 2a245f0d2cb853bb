/*
 * Reads the screens and the pointer from Qt afresh on each call and converts both to the same y-up
 * space, so a pointer can be tested against the boxes directly.
 */
#include "overlay/OverlayDesktop.h"

#include "overlay/BordoHooks.h"
#include "overlay/ScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace {
class QtOverlayDesktop final : public OverlayDesktop {
public:
    QList<Screen> screens() const override
    {
        const ScreenSpace space = ScreenSpace::current();
        QList<Screen> list;
        for (const QScreen* screen : ScreenSpace::orderedScreens()) {
            // The output's name (HDMI-1, eDP-1) stays the same across restarts and re-plugging.
            const qint64 number = qint64(qHash(screen->name()) & 0x7fffffff) + 1;
            // The 31-bit mask plus 1 gives numbers from 1 to 2147483648, so even a hash of 0 stays
            // clear of 0.
            list.append({ space.boxOf(screen), number });
        }
        return list;
    }
    QPointF pointer() const override
    {
        // A simulated pointer is returned unconverted, so it must already be y-up.
        if (const std::optional<QPointF>& simulated = BordoBench::simulatedPointer())
            return *simulated;
        return ScreenSpace::current().fromQt(QPointF(QCursor::pos()));
    }
};
} // namespace

QList<QVScreenBox> OverlayDesktop::boxes() const
{
    QList<QVScreenBox> list;
    for (const Screen& screen : screens())
        list.append(screen.box);
    return list;
}

std::shared_ptr<OverlayDesktop> OverlayDesktop::makeQt()
{
    return std::make_shared<QtOverlayDesktop>();
}
