/*
 * Looks up token, scope and locale at each call and caches none of them, so a report reflects the
 * settings of that moment.
 */
#include "account/sync/ProgramUsageContext.h"

#include "core/AccountScope.h"
#include "core/Settings.h"

// A null token is replaced here, which lets token() dereference without a check.
ProgramUsageContext::ProgramUsageContext(std::shared_ptr<const AccountToken> token, const UserDefaults& defaults)
    : m_token(token ? std::move(token) : std::make_shared<NullAccountToken>())
    , m_defaults(defaults)
{
}

std::optional<QString> ProgramUsageContext::token() const
{
    return m_token->token();
}

QString ProgramUsageContext::scope() const
{
    return currentAccountScope(m_defaults);
}

QString ProgramUsageContext::locale() const
{
    return dictationLanguage(m_defaults);
}
