/*
 * Sorts a moment of the film into its step by ascending upper bounds, so 3.0 is already notch, and
 * keeps one frozen moment shared by the whole process.
 */
#include "onboarding/showcase/AgenticDemoTimeline.h"

namespace AgenticDemoTimeline {

namespace {
std::optional<double> g_frozen;
}

std::optional<Step> stepFromRaw(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return Step(raw);
}

Step step(double t)
{
    if (t < 3)
        return Step::works;
    if (t < 6)
        return Step::notch;
    if (t < 11.05)
        return Step::reply;
    if (t < 11.9)
        return Step::works;
    return Step::notch;
}

std::optional<double> frozenTime()
{
    return g_frozen;
}

void setFrozenTime(std::optional<double> t)
{
    g_frozen = t;
}

} // namespace AgenticDemoTimeline
