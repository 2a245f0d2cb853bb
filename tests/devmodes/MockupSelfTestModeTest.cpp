// The mock-up self-check run as the program on a private display: every mock-up animates in its window and
// the status is 0; a window minimised while the check runs draws nothing, and the check still ends, with status 1.
#include "ModeProgram.h"

#include "support/XvfbSession.h"

#include <gtest/gtest.h>

namespace {

TEST(MockupSelfTestMode, theStatusSaysWhetherEveryMockupAnimatedOnScreen)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    struct Row {
        const char* name;
        bool minimise;
        int status;
        QString verdict;
    };
    const Row rows[] = {
        { "the window on screen", false, 0, QStringLiteral("TUTTE E SEI ANIMANO DENTRO L'APP") },
        { "the window minimised", true, 1, QStringLiteral("QUALCUNA È FERMA") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess process;
        process.setProcessEnvironment(modeEnvironment({ { "QUENVALE_MOCKUP_SELFTEST", "1" },
            { "DISPLAY", display.displayName() }, { "QT_QPA_PLATFORM", "xcb" } }));
        process.start(QStringLiteral(QV_PROGRAM_PATH), {});
        ASSERT_TRUE(process.waitForStarted(-1));
        if (row.minimise) {
            const auto found = display.xdotoolResult({ QStringLiteral("search"), QStringLiteral("--sync"),
                QStringLiteral("--name"), QStringLiteral("self-test mockup") });
            ASSERT_TRUE(found.succeeded());
            const QString window = QString::fromUtf8(found.standardOutput).split(u'\n').value(0).trimmed();
            EXPECT_TRUE(display.xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), window }));
        }
        // Six mock-ups of about eight seconds each.
        const bool finished = process.waitForFinished(int(peerDeadline.count()) + 90000);
        if (!finished) {
            process.kill();
            process.waitForFinished(-1);
        }
        ASSERT_TRUE(finished);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), row.status) << out.toStdString();
        EXPECT_TRUE(out.contains(row.verdict)) << out.toStdString();
    }
}

} // namespace
