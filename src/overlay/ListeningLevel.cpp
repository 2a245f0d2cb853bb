/*
 * Gives a level of zero on each call and logs just the first.
 */
#include "overlay/ListeningLevel.h"

#include "platform/Log.h"

#include <utility>

float NullListeningLevel::level() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("overlay: nessun livello del microfono, l'onda resta piatta"));
    return 0;
}
