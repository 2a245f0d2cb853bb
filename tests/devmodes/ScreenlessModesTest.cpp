// The modes that show windows on the screen, run as the program where no window reaches a screen (the
// offscreen platform draws into memory only): none of them can do its work, and each says so and ends
// with status 1.
#include "ModeProgram.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

// Each row is one mode run to its end, one after another, and judged by its exit status and by the
// one log line that gives its reason for failing.
TEST(ScreenlessModes, aModeWhoseWindowsReachNoScreenFails)
{
    struct Row {
        const char* name;
        QList<std::pair<QString, QString>> variables;
        QString failure;
    };
    // Shared ending of the self-test and hover rows; the other rows report how many items were not
    // shown.
    const QString noScreen = QStringLiteral("nessuno schermo: piattaforma offscreen");
    // The counts follow from the row's variables or the mode's own list: the probe is asked for 2
    // rounds, so all 2 of 2 must be reported as failed.
    const Row rows[] = {
        { "caret self-test", { { "QUENVALE_CARET_SELFTEST", "1" } },
            QStringLiteral("SELFTEST caret pannello-a-schermo: FAIL — ") + noScreen },
        { "caret probe", { { "QUENVALE_CARET_PROBE", "1" }, { "QUENVALE_CARET_ROUNDS", "2" } },
            QStringLiteral("SONDA caret: fine — 2 giri su 2 senza il cursore al suo posto → FAIL") },
        { "card self-test", { { "QUENVALE_HUD_SELFTEST", "1" } },
            QStringLiteral("SELFTEST hud pannello-a-schermo: FAIL — ") + noScreen },
        { "card demo", { { "QUENVALE_HUD_DEMO", "1" }, { "QUENVALE_HUD_DEMO_SECONDS", "0.6" } },
            QStringLiteral("DEMO hud: fine — 8 su 8 non mostrati a schermo → FAIL") },
        { "hint demo", { { "QUENVALE_HINT_DEMO", "1" }, { "QUENVALE_HUD_DEMO_SECONDS", "1" } },
            QStringLiteral("DEMO hint: fine — 2 su 2 non mostrati a schermo → FAIL") },
        { "hover demo", { { "QUENVALE_HOVER_DEMO", "1" } },
            QStringLiteral("HOVERDEMO: nessuna card misurata a schermo → FAIL (") + noScreen + QLatin1Char(')') },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The test's own environment is inherited, so the platform is overridden and both display
        // variables are dropped; otherwise a desktop session around the test could leak into the
        // run.
        QProcessEnvironment environment = modeEnvironment(row.variables);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Taken anew before each run, so that lines logged by earlier rows don't count towards
        // this one.
        const LogMark mark;
        const ModeRun run = runMode(environment);
        // A run that hits the time limit ends the whole test here, leaving the later rows untried.
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        const QString log = mark.since();
        // Exactly 1 is asked: a mode that wrongly passes gives 0, and one that crashes gives -1.
        EXPECT_EQ(run.status, 1) << run.err.toStdString() << log.toStdString();
        // One match means the reason was logged, and not repeated.
        EXPECT_EQ(mark.linesWith(row.failure).size(), 1) << log.toStdString();
        // A self-test's summary says FAIL, never PASS.
        for (const QString& summary : mark.linesWith(QStringLiteral("/")))
            if (summary.contains(QStringLiteral("SELFTEST caret: "))
                || summary.contains(QStringLiteral("SELFTEST hud: ")))
                EXPECT_TRUE(summary.endsWith(QStringLiteral("— FAIL"))) << summary.toStdString();
    }
}

} // namespace
