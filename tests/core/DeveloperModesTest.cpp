#include "core/DeveloperModes.h"

#include <gtest/gtest.h>

namespace {

// Where no mode is handed, none runs: the program's monitors hear every real event.
TEST(DeveloperModes, theNullOneDrivesNoShortcut)
{
    const auto modes = DeveloperModes::makeNull();
    ASSERT_NE(modes, nullptr);
    EXPECT_FALSE(modes->drivesShortcut());
}

} // namespace
