/*
 * Answers each token request with none, after writing a log line.
 */
#include "core/AccountToken.h"

#include "platform/Log.h"

std::optional<QString> NullAccountToken::token() const
{
    qv::log(QStringLiteral("account: nessun token collegato, nessuno risulta connesso"));
    return std::nullopt;
}
