#pragma once

#include "admin/AdminClient.h"
#include "core/SlotInventory.h"

// The admin endpoints as the admin pages ask them. Every call blocks and may run on any pool thread.
class AdminRequests {
public:
    virtual ~AdminRequests() = default;
    [[nodiscard]] virtual AdminOutcome<AdminOverviewResponse> overview(const QString& token) const = 0;
    [[nodiscard]] virtual AdminOutcome<AdminInsights> insights(const QString& token) const = 0;
    [[nodiscard]] virtual AdminOutcome<AdminUserSessionsResponse> userSessions(
        const QString& userId, const QString& token) const = 0;
};

// No admin backend: every request fails as unexpected, and the log says why.
class NullAdminRequests final : public AdminRequests, public NullRole {
public:
    [[nodiscard]] AdminOutcome<AdminOverviewResponse> overview(const QString& token) const override;
    [[nodiscard]] AdminOutcome<AdminInsights> insights(const QString& token) const override;
    [[nodiscard]] AdminOutcome<AdminUserSessionsResponse> userSessions(
        const QString& userId, const QString& token) const override;
};
