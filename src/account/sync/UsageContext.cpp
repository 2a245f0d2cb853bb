#include "account/sync/UsageContext.h"

#include "platform/Log.h"

#include <utility>

std::optional<QString> NullUsageContext::token() const
{
    say();
    return std::nullopt;
}

QString NullUsageContext::scope() const
{
    say();
    return QStringLiteral("anon");
}

QString NullUsageContext::locale() const
{
    say();
    return {};
}

void NullUsageContext::say() const
{
    // The pinger asks from its one queue, never from two threads at once.
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("usage-ping: nessun account noto, i conteggi restano anonimi e non li invio"));
}
