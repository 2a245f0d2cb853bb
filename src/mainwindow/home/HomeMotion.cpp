/*
 * Computes the home page's animation curves and the search pill's look as pure functions of time
 * or opening fraction.
 */
#include "mainwindow/home/HomeMotion.h"

#include "uikit/Easing.h"

#include <algorithm>
#include <cmath>

namespace HomeMotion {

double Curve::progress(double t) const
{
    switch (kind) {
    case Kind::spring:
        // Past its settle time the spring is pinned to exactly 1, so it does not end slightly off
        // target.
        return t >= duration().count() / 1000.0 ? 1.0 : Easing::spring(t, seconds, damping);
    case Kind::easeOut:
        return Easing::easeOut(t, seconds);
    case Kind::easeIn:
        return Easing::easeIn(t, seconds);
    case Kind::easeInOut: {
        // Needs seconds above zero. With 0.35 s, t = 0.0875 gives x = 0.25 and progress 0.125.
        const double x = std::clamp(t / seconds, 0.0, 1.0);
        return x < 0.5 ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x);
    }
    }
    return 1;
}

std::chrono::milliseconds Curve::duration() const
{
    const double s = kind == Kind::spring ? Easing::springSettleTime(seconds, damping) : seconds;
    return std::chrono::milliseconds(qint64(std::ceil(s * 1000)));
}

SearchPillLook searchPill(double open)
{
    const double shown = std::clamp(open, 0.0, 1.0);
    SearchPillLook look;
    // Widths follow the spring past its target; what cannot exceed its range is held to it.
    look.fieldWidth = std::max(0, int(std::lround(200 * open)));
    // At open = 1.05 this rounds 15.75 to 16, while the opacities stay at their full values.
    look.closeWidth = std::max(0, int(std::lround(15 * open)));
    look.controlsOpacity = shown;
    look.spacing = std::max(0, int(std::lround(8 * open)));
    look.sidePadding = std::max(0, int(std::lround(6 + 4 * open)));
    look.fillOpacity = 0.7 * shown;
    look.searchLabelOpacity = shown;
    return look;
}

} // namespace HomeMotion
