/*
 * Computes the frames the agent card hangs from or follows around the notch, in a space where y
 * grows upwards. The geometry starts in cardNotch, which reads the screens afresh on each call, so
 * no frame is cached here. Without both a notched screen and a target screen for the wings it
 * gives nullopt, and so do the frames built on it; wingLogoRect alone goes straight to the
 * overlay.
 */
#include "app/wiring/NotchCardPlaces.h"

#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchScreens.h"

namespace {
// The notch the card hangs from: the wings' screen's.
std::optional<NotchGeometry::Rects> cardNotch(NotchOverlay& wings, NotchScreen* onScreen = nullptr)
{
    const auto screens = NotchScreens::current();
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    const std::optional<NotchScreen> screen = wings.targetScreen();
    if (!notched || !screen)
        return std::nullopt;
    // Written only on success, so callers must check the result before using the screen.
    if (onScreen)
        *onScreen = *screen;
    return NotchGeometry::notchGeometry(*screen, &screens[size_t(*notched)]);
}

// A shape of the wings at the top edge of their screen, on its pixels.
std::optional<QRectF> atScreenTop(const std::optional<QRectF>& shape, const NotchScreen& screen)
{
    if (!shape)
        return std::nullopt;
    return NotchGeometry::pixelAlignedRect(*shape, screen.maxY(), screen.scale);
}
} // namespace

NotchCardPlaces::NotchCardPlaces(NotchOverlay& wings)
    : m_wings(wings)
{
}

std::optional<QRectF> NotchCardPlaces::notchCardFrame(QSizeF size) const
{
    const auto rects = cardNotch(m_wings);
    if (!rects)
        return std::nullopt;
    const NotchOccupancy::Answer band = NotchOccupancy::shared().occupancy();
    // A busy band with a known bottom lowers the card; otherwise it hangs from the notch's top
    // edge.
    const double top = band.busy && band.bottom ? *band.bottom : rects->notch.y() + rects->notch.height();
    // The origin is the lower edge: a 400 by 200 card with centre 700 and top 900 gets x 500, y
    // 700.
    return QRectF(rects->notch.center().x() - size.width() / 2, top - size.height(), size.width(), size.height());
}

std::optional<QRectF> NotchCardPlaces::notchFrame() const
{
    const auto rects = cardNotch(m_wings);
    return rects ? std::optional<QRectF>(rects->notch) : std::nullopt;
}

std::optional<QRectF> NotchCardPlaces::notchWingsFrame() const
{
    NotchScreen screen;
    const auto rects = cardNotch(m_wings, &screen);
    return rects ? atScreenTop(rects->panel, screen) : std::nullopt;
}

std::optional<QRectF> NotchCardPlaces::alertWingsFrame() const
{
    NotchScreen screen;
    if (!m_wings.agentAlert() || !m_wings.isOpen() || !m_wings.isPanelVisible() || !cardNotch(m_wings, &screen))
        return std::nullopt;
    return atScreenTop(m_wings.expandedFrame(), screen);
}

std::optional<QRectF> NotchCardPlaces::wingLogoRect() const
{
    return m_wings.wingLogoRect();
}
