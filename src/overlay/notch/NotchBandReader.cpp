/*
 * Answers that the band is not to be read, logging the reason at the first call.
 */
#include "overlay/notch/NotchBandReader.h"

#include "platform/Log.h"

#include <utility>

bool NullNotchBandReader::enabled() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("notch: nessuna lettura della fascia, la card resta attaccata alla tacca"));
    return false;
}
