#pragma once

#include "admin/AdminRecords.h"
#include "uikit/UIShots.h"

// The admin dashboard and the developer section for the offscreen renderer, over sample users.
namespace AdminScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
// Sample users with varied figures (the scenes and the benchmark); the same every time.
[[nodiscard]] QList<AdminUserRow> sampleUsers(int count, double nowMs);
[[nodiscard]] AdminInsights sampleInsights();
} // namespace AdminScenes
