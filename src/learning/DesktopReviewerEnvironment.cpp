/*
 * Gives the reviewer its view of the current account and its way to the network. Each answer is
 * computed from the settings store when asked, so it follows an account change.
 */
#include "learning/DesktopReviewerEnvironment.h"

#include "core/AccountScope.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "learning/RewardStats.h"
#include "platform/HttpClient.h"
#include "textproc/CurrentAccount.h"

QString DesktopReviewerEnvironment::scope() const
{
    return currentAccountScope(m_defaults);
}

QString DesktopReviewerEnvironment::learnedCorrectionsFile() const
{
    return CurrentAccount::learnedCorrectionsFile(m_defaults);
}

QString DesktopReviewerEnvironment::rewardLogFile() const
{
    return RewardStats::defaultFile(m_defaults);
}

QStringList DesktopReviewerEnvironment::userTerms() const
{
    return dictionaryTerms(m_defaults);
}

bool DesktopReviewerEnvironment::localDataStorageEnabled() const
{
    // The leading :: selects the free function; the plain name would find this member, which takes
    // no argument.
    return ::localDataStorageEnabled(m_defaults);
}

QUrl DesktopReviewerEnvironment::uploadURL() const
{
    // The leading slash makes resolved() replace the base URL's path: a base path of /v1 would be
    // dropped, not extended.
    return apiBaseURL().resolved(QUrl(QStringLiteral("/api/improve/words")));
}

HttpResult DesktopReviewerEnvironment::send(const HttpRequest& request)
{
    return HttpClient::perform(request);
}
