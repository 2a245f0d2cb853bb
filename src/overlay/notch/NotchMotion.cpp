/*
 * Answers false to both questions; whichever comes first logs the notice, and the shared m_said
 * keeps later calls quiet.
 */
#include "overlay/notch/NotchMotion.h"

#include "platform/Log.h"

#include <utility>

bool NullNotchMotion::hoverExpands() const
{
    say();
    return false;
}

bool NullNotchMotion::reduceMotion() const
{
    say();
    return false;
}

void NullNotchMotion::say() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("notch: preferenze di movimento sconosciute, nessuna apertura al passaggio"));
}
