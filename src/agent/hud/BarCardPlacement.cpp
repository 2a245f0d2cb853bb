/*
 * Passes each placement question on to the overlay when asked, so nothing is cached and the
 * overlay must outlive this object.
 */
#include "agent/hud/BarCardPlacement.h"

#include "core/Settings.h"
#include "overlay/DictationOverlay.h"
#include "overlay/notch/NotchOccupancy.h"

BarCardPlacement::BarCardPlacement(const DictationOverlay& overlay, bool underFreeNotch)
    : m_overlay(overlay)
    , m_underFreeNotch(underFreeNotch)
{
}

QRectF BarCardPlacement::barFrame(const QRectF& card) const
{
    return m_overlay.barFrameForCard(card);
}

QRectF BarCardPlacement::destFrame(QSizeF size) const
{
    return m_overlay.cardDestFrame(size);
}

bool BarCardPlacement::wantsNotchCard() const
{
    // When this answer changes, HUDCardPresenter::present rebuilds its panel in the other style.
    return m_underFreeNotch && m_overlay.notchIsHome() && !NotchOccupancy::shared().occupancy().busy;
}

QPointF BarCardPlacement::pointer() const
{
    return m_overlay.desktop()->pointer();
}
