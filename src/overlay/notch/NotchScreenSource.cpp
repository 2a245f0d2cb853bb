/*
 * Answers each query with an empty list; exchange() sets the flag while testing it, so just the
 * first call logs.
 */
#include "overlay/notch/NotchScreenSource.h"

#include "platform/Log.h"

#include <utility>

std::vector<NotchScreen> NullNotchScreenSource::screens() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("notch: nessuno schermo noto, le ali non si mostrano"));
    return {};
}
