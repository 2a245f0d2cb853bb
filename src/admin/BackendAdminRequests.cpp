/*
 * Passes each admin request to the matching AdminClient function with the bases fixed at
 * construction and hands the outcome back unchanged; nothing is kept between calls, and the caller
 * brings the token.
 */
#include "admin/BackendAdminRequests.h"

BackendAdminRequests::BackendAdminRequests(AdminClient::Bases bases)
    : m_bases(std::move(bases))
{
}

AdminOutcome<AdminOverviewResponse> BackendAdminRequests::overview(const QString& token) const
{
    return AdminClient::fetchAdminOverview(m_bases, token);
}

AdminOutcome<AdminInsights> BackendAdminRequests::insights(const QString& token) const
{
    return AdminClient::fetchAdminInsights(m_bases, token);
}

AdminOutcome<AdminUserSessionsResponse> BackendAdminRequests::userSessions(
    const QString& userId, const QString& token) const
{
    return AdminClient::fetchAdminUserSessions(m_bases, userId, token);
}
