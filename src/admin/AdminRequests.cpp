/*
 * Answers the admin requests when there is no backend: each call logs the request's name and
 * returns the same failure at once, leaving its arguments unused, so a holder needs no null check.
 */
#include "admin/AdminRequests.h"

#include "platform/Log.h"

namespace {
AdminError noBackend(const char* request)
{
    qv::log(QStringLiteral("admin: nessun backend collegato per %1").arg(QLatin1String(request)));
    return AdminError { AdminError::Case::unexpected, 0, QStringLiteral("Nessun backend admin collegato") };
}
} // namespace

AdminOutcome<AdminOverviewResponse> NullAdminRequests::overview(const QString&) const
{
    return noBackend("overview");
}

AdminOutcome<AdminInsights> NullAdminRequests::insights(const QString&) const
{
    return noBackend("insights");
}

AdminOutcome<AdminUserSessionsResponse> NullAdminRequests::userSessions(const QString&, const QString&) const
{
    return noBackend("user-sessions");
}
