#pragma once

#include <Qt>

// The window flags of a floating panel (overlays, cards, popovers, menus): a frameless tool window that stays
// on top and never takes the keyboard focus.
[[nodiscard]] Qt::WindowFlags floatingPanelFlags();
