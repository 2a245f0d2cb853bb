#pragma once

#include "admin/AdminRequests.h"

// The admin endpoints at the given bases (the program's, or a test's own backend).
class BackendAdminRequests final : public AdminRequests {
public:
    explicit BackendAdminRequests(AdminClient::Bases bases);
    [[nodiscard]] AdminOutcome<AdminOverviewResponse> overview(const QString& token) const override;
    [[nodiscard]] AdminOutcome<AdminInsights> insights(const QString& token) const override;
    [[nodiscard]] AdminOutcome<AdminUserSessionsResponse> userSessions(
        const QString& userId, const QString& token) const override;

private:
    const AdminClient::Bases m_bases;
};
