/*
 * Keeps both hooks as statics that callers assign through the returned references.
 */
#include "overlay/BordoHooks.h"

namespace BordoBench {

FrameProbe& frameProbe()
{
    static FrameProbe probe;
    return probe;
}

std::optional<QPointF>& simulatedPointer()
{
    static std::optional<QPointF> point;
    return point;
}

} // namespace BordoBench
