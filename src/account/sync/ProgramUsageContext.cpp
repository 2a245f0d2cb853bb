#include "account/sync/ProgramUsageContext.h"

#include "core/AccountScope.h"
#include "core/Settings.h"

ProgramUsageContext::ProgramUsageContext(std::shared_ptr<const AccountToken> token)
    : m_token(token ? std::move(token) : std::make_shared<NullAccountToken>())
{
}

std::optional<QString> ProgramUsageContext::token() const
{
    return m_token->token();
}

QString ProgramUsageContext::scope() const
{
    return currentAccountScope();
}

QString ProgramUsageContext::locale() const
{
    return dictationLanguage();
}
