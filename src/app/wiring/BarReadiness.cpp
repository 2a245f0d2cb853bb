/*
 * Answers no to all three readiness questions through one helper, whose flag lets only the first
 * question asked of an object write the log line.
 */
#include "app/wiring/BarReadiness.h"

#include "platform/Log.h"

#include <utility>

bool NullBarReadiness::hasAuthToken() const
{
    return no();
}

bool NullBarReadiness::hasUsableASRModel() const
{
    return no();
}

bool NullBarReadiness::onboardingVisible() const
{
    return no();
}

bool NullBarReadiness::no() const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("home: nessuna prontezza nota, la barra resta nascosta"));
    return false;
}
