/*
 * Says that no card takes the bar's place, logging it once.
 */
#include "overlay/BarPlaceCard.h"

#include "platform/Log.h"

#include <utility>

bool NullBarPlaceCard::standsInBarsPlace()
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("overlay: nessuna scheda al posto della barra"));
    return false;
}
