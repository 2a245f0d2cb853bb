/*
 * Answers that the notch is not chosen, logging on the first call alone.
 */
#include "overlay/HomeChoice.h"

#include "platform/Log.h"

#include <utility>

bool NullHomeChoice::isNotch() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("overlay: scelta della home sconosciuta, si usa la barra"));
    return false;
}
