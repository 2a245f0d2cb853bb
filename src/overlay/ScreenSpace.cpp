/*
 * Converts points and rectangles between Qt's global coordinates and the overlay's y-up space, and
 * lists the screens in that space. The conversions depend solely on m_origin, set at construction,
 * so an instance should not be kept across screen changes; current() makes a new one.
 */
#include "overlay/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

// A 1920 x 1080 main screen at (0, 0) puts the origin at (0, 1080).
ScreenSpace::ScreenSpace(const QRectF& mainScreen)
    : m_origin(mainScreen.left(), mainScreen.top() + mainScreen.height())
{
}

ScreenSpace ScreenSpace::current()
{
    const QScreen* main = QGuiApplication::primaryScreen();
    return ScreenSpace(main ? QRectF(main->geometry()) : QRectF());
}

QRectF ScreenSpace::toQt(const QRectF& rect) const
{
    // The height is subtracted because y names the lower edge in one space and the upper edge in
    // the other: with the origin at 1080, y 0 and height 40 become 1040.
    return { rect.x() + m_origin.x(), m_origin.y() - rect.y() - rect.height(), rect.width(), rect.height() };
}

QRectF ScreenSpace::fromQt(const QRectF& rect) const
{
    return { rect.x() - m_origin.x(), m_origin.y() - rect.y() - rect.height(), rect.width(), rect.height() };
}

QPointF ScreenSpace::toQt(const QPointF& point) const
{
    return { point.x() + m_origin.x(), m_origin.y() - point.y() };
}

QPointF ScreenSpace::fromQt(const QPointF& point) const
{
    return { point.x() - m_origin.x(), m_origin.y() - point.y() };
}

// The screen is dereferenced unchecked, so it must not be null.
QVScreenBox ScreenSpace::boxOf(const QScreen* screen) const
{
    return { fromQt(QRectF(screen->geometry())), fromQt(QRectF(screen->availableGeometry())) };
}

QList<QScreen*> ScreenSpace::orderedScreens()
{
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* main = QGuiApplication::primaryScreen();
    if (main && !screens.isEmpty() && screens.first() != main) {
        screens.removeOne(main);
        screens.prepend(main);
    }
    return screens;
}

QList<QVScreenBox> ScreenSpace::screenBoxes()
{
    // One conversion serves the whole list, so the boxes share the same origin.
    const ScreenSpace space = current();
    QList<QVScreenBox> boxes;
    for (const QScreen* screen : orderedScreens())
        boxes.append(space.boxOf(screen));
    return boxes;
}

QRectF fromTopLeftOrigin(const QRectF& rect, double topEdge)
{
    return { rect.x(), topEdge - rect.y() - rect.height(), rect.width(), rect.height() };
}
