#include "platform/Accessibility.h"
#include "platform/linux/LinuxFacilities.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each row runs in a child process: the accessibility library ends the whole program (SIGTRAP) when it
// cannot reach its bus, so a fault would end the test program itself. The facility must not be made (the
// program then answers "unknown"), and a focused-element question must end normally.
TEST(AtSpiBrokenBus, AnAccessibilityBusThatCannotBeReachedIsUnknownNotAnAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        const char* sessionBus;
        const char* accessibilityBus;
    } rows[] = {
        { "session bus address to nowhere", "unix:path=/nonexistent/quenvale-bus", nullptr },
        { "session bus address that does not parse", "not-an-address", nullptr },
        { "accessibility bus address to nowhere", "unix:path=/nonexistent/quenvale-bus",
            "unix:path=/nonexistent/quenvale-a11y" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                ::setenv("DBUS_SESSION_BUS_ADDRESS", row.sessionBus, 1);
                if (row.accessibilityBus)
                    ::setenv("AT_SPI_BUS_ADDRESS", row.accessibilityBus, 1);
                else
                    ::unsetenv("AT_SPI_BUS_ADDRESS");
                QString error;
                const auto accessibility = LinuxFacilities::makeAtSpiAccessibility(&error);
                if (accessibility)
                    (void)accessibility->focusedElement();
                std::fprintf(stderr, "reason: %s\n", qPrintable(error));
                std::_Exit(!accessibility && !error.isEmpty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "reason: .*(bus|accessibilit)");
    }
}

} // namespace
