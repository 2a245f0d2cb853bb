#include "core/DeveloperModes.h"

#include <gtest/gtest.h>

namespace {

class ShortcutDrivingModes final : public DeveloperModes {
public:
    bool drivesShortcut() const override { return true; }
};

// Before the composition root installs its modes no mode runs; what it installs answers; installing none
// brings back the Null one rather than an empty role.
TEST(DeveloperModes, theNullAnswersUntilAnInstallAndAfterAnEmptyOne)
{
    const auto before = DeveloperModes::current();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(DeveloperModes::makeNull()->drivesShortcut());

    DeveloperModes::install(std::make_shared<ShortcutDrivingModes>());
    EXPECT_TRUE(DeveloperModes::current()->drivesShortcut());
    DeveloperModes::install(nullptr);
    ASSERT_NE(DeveloperModes::current(), nullptr);
    EXPECT_FALSE(DeveloperModes::current()->drivesShortcut());
    DeveloperModes::install(before);
}

} // namespace
