/*
 * Maps elapsed seconds to animation progress through shared easing curves, without timers or
 * stored progress. With animate off, everything but valueChange stands at 0; valueChange runs on
 * its own clock, valueSeconds.
 */
#include "insights/InsightsMotion.h"

#include "uikit/Easing.h"

#include <algorithm>

namespace {
// A settled spring is exactly in place (the formula is not defined at infinite time).
double settledSpring(double t, double response, double damping)
{
    if (t >= Easing::springSettleTime(response, damping))
        return 1;
    return Easing::spring(t, response, damping);
}
} // namespace

double InsightsMotion::entrance(int position) const
{
    return animate ? settledSpring(seconds - 0.04 * position, 0.38, 0.82) : 0;
}

double InsightsMotion::count() const
{
    return animate ? Easing::easeOut(seconds, 0.6) : 0;
}

double InsightsMotion::valueChange() const
{
    return Easing::easeOut(valueSeconds, 0.45);
}

double InsightsMotion::gauge() const
{
    return animate ? Easing::easeOut(seconds, 0.65) : 0;
}

double InsightsMotion::bar(int index) const
{
    // Row 3 starts after 0.1 + 0.035 * 3 = 0.205 s; until then the time passed on is negative.
    return animate ? Easing::easeOut(seconds - (0.1 + 0.035 * index), 0.5) : 0;
}

double InsightsMotion::heatCell(int index) const
{
    return animate ? settledSpring(seconds - (0.1 + 0.012 * index), 0.3, 0.62) : 0;
}
