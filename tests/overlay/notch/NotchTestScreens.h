#pragma once

#include "overlay/notch/NotchScreen.h"

// A laptop screen 1512 × 982 pt whose 185 × 32 pt notch is centred at the top.
inline NotchScreen notchedLaptop()
{
    NotchScreen s;
    s.id = QStringLiteral("built-in");
    s.frame = QRectF(0, 0, 1512, 982);
    s.topInset = 32;
    s.auxLeftWidth = 663.5;
    s.auxRightWidth = 663.5;
    s.scale = 2;
    return s;
}
