// The mock-up self-check run as the program on a private display: every mock-up animates in its window and
// the status is 0; a window minimised while the check runs draws nothing, and the check still ends, with status 1.
#include "ModeProgram.h"

#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MockupSelfTestMode, theStatusSaysWhetherEveryMockupAnimatedOnScreen)
{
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
    // The check samples each mock-up for a fixed time whatever it finds: the rows run side by side, each
    // on a display of its own.
    struct Run {
        XvfbSession display;
        QProcess process;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& run = runs.emplace_back(std::make_unique<Run>());
        ASSERT_TRUE(run->display.isRunning()) << run->display.error().toStdString();
        run->process.setProcessEnvironment(modeEnvironment({ { "QUENVALE_MOCKUP_SELFTEST", "1" },
            { "DISPLAY", run->display.displayName() }, { "QT_QPA_PLATFORM", "xcb" } }));
        run->process.start(QStringLiteral(QV_PROGRAM_PATH), {});
        ASSERT_TRUE(run->process.waitForStarted(-1));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!rows[i].minimise)
            continue;
        SCOPED_TRACE(rows[i].name);
        const XvfbSession& display = runs[i]->display;
        const auto found = display.xdotoolResult({ QStringLiteral("search"), QStringLiteral("--sync"),
            QStringLiteral("--name"), QStringLiteral("self-test mockup") });
        ASSERT_TRUE(found.succeeded());
        const QString window = QString::fromUtf8(found.standardOutput).split(u'\n').value(0).trimmed();
        EXPECT_TRUE(display.xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), window }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        QProcess& process = runs[i]->process;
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
