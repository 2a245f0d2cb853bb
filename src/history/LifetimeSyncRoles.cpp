/*
 * Fills the syncer's empty roles: each method logs and returns nullopt, which makes a push stop
 * before any request goes out.
 */
#include "history/LifetimeAccount.h"
#include "history/LifetimeCounters.h"

#include "platform/Log.h"

std::optional<QString> NullLifetimeAccount::token() const
{
    qv::log(QStringLiteral("lifetime-sync: nessun account collegato"));
    return std::nullopt;
}

std::optional<LifetimeStats> NullLifetimeCounters::snapshot() const
{
    qv::log(QStringLiteral("lifetime-sync: nessun contatore collegato, niente da inviare"));
    return std::nullopt;
}
