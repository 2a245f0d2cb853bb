/*
 * Picks the wings' screen afresh for each band request and returns its notch rectangle with the
 * screen's frame.
 */
#include "overlay/notch/DesktopNotchBandReader.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreens.h"

std::optional<NotchBand> DesktopNotchBandReader::band() const
{
    const auto screens = NotchScreens::current();
    const auto index
        = NotchGeometry::chooseNotchScreen(screens, NotchScreens::currentClues(QDateTime::currentDateTime()));
    if (!index)
        return std::nullopt;
    // A chosen screen without a notch takes this one's notch size, or 200 by 32 if there is none,
    // so a band is still returned when it fits the screen.
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    const NotchScreen& screen = screens[size_t(*index)];
    const auto rects = NotchGeometry::notchGeometry(screen, notched ? &screens[size_t(*notched)] : nullptr);
    if (!rects)
        return std::nullopt;
    return NotchBand { rects->notch, screen.frame };
}

bool DesktopNotchBandReader::enabled() const
{
    return readSetting(m_store(), SettingsKeys::notchCoexist);
}
