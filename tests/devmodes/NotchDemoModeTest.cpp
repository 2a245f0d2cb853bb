// The notch demos run as the program on a private display: they find the notched screen the normal start
// would find, and their status says whether they showed anything.
#include "ModeProgram.h"
#include "core/SettingsKeys.h"

#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

namespace {

TEST(NotchDemoMode, showsTheNotchOnANotchedScreenAndFailsWithoutOne)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    struct Row {
        const char* name;
        QString value;
        bool notchedScreen;
        int status;
        QString line;
    };
    const Row rows[] = {
        { "the open notch", QStringLiteral("1"), true, 0, QStringLiteral("DEMO notch R=") },
        { "the hover", QStringLiteral("hover"), true, 0, QStringLiteral("DEMO notch hover R=") },
        { "no notched screen", QStringLiteral("1"), false, 1, QStringLiteral("DEMO notch: notchWave spento") },
    };
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    // The hover look opens only where the user asked for it.
    writeSetting(UserDefaults::standard(), SettingsKeys::notchHoverExpand, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_NOTCH_DEMO", row.value },
            { "QUENVALE_HUD_DEMO_SECONDS", "0.4" }, { "DISPLAY", display.displayName() },
            { "QT_QPA_PLATFORM", "xcb" } });
        if (row.notchedScreen)
            environment.insert(QStringLiteral("QUENVALE_NOTCH_SCREEN"), QStringLiteral("1"));
        else
            environment.remove(QStringLiteral("QUENVALE_NOTCH_SCREEN"));
        const LogMark mark;
        const ModeRun run = runMode(environment);
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.status, row.status) << run.err.toStdString() << mark.since().toStdString();
        EXPECT_EQ(mark.linesWith(row.line).size(), 1) << mark.since().toStdString();
    }
    UserDefaults::standard().removeAll();
}

} // namespace
