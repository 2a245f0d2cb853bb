#include "learning/DesktopReviewerEnvironment.h"

#include "core/AccountScope.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "learning/RewardStats.h"
#include "platform/HttpClient.h"
#include "textproc/CurrentAccount.h"

QString DesktopReviewerEnvironment::scope() const
{
    return currentAccountScope();
}

QString DesktopReviewerEnvironment::learnedCorrectionsFile() const
{
    return CurrentAccount::learnedCorrectionsFile();
}

QString DesktopReviewerEnvironment::rewardLogFile() const
{
    return RewardStats::defaultFile();
}

QStringList DesktopReviewerEnvironment::userTerms() const
{
    return dictionaryTerms();
}

bool DesktopReviewerEnvironment::localDataStorageEnabled() const
{
    return ::localDataStorageEnabled();
}

QUrl DesktopReviewerEnvironment::uploadURL() const
{
    return apiBaseURL().resolved(QUrl(QStringLiteral("/api/improve/words")));
}

HttpResult DesktopReviewerEnvironment::send(const HttpRequest& request)
{
    return HttpClient::perform(request);
}
