/*
 * Looks up the token and the account scope at each call instead of keeping them, and passes the
 * fetch on to the team dictionary client.
 */
#include "app/wiring/AccountTeamTermsSource.h"

#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"

std::optional<QString> AccountTeamTermsSource::token() const
{
    return ::authToken();
}

// Only the reference is kept: defaults must outlive this object.
AccountTeamTermsSource::AccountTeamTermsSource(const UserDefaults& defaults)
    : m_defaults(defaults)
{
}

QString AccountTeamTermsSource::scope() const
{
    return currentAccountScope(m_defaults);
}

void AccountTeamTermsSource::fetchTerms(const QString& token, TeamDictionaryClient::Completion<Terms> done)
{
    TeamDictionaryClient::fetchTerms(TeamDictionaryClient::baseURL(), token, std::move(done));
}
