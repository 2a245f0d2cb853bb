#include "voiceagent/DesktopScreenReads.h"

#include "dictation/DesktopFakes.h"

#include <gtest/gtest.h>

// The screen is read through the facilities the injector uses at the moment of each read: the program's desktop,
// and the stand-in's while a hold is on (as the sound self-test holds the selection back), never the installed
// selection or field, and never the facilities as they were when the reads were made.
TEST(DesktopScreenReads, ReadTheInjectorsFacilitiesAtEachRead)
{
    DesktopFakes program;
    DesktopFakes standIn;
    const DesktopFakes::Shown programs { QStringLiteral("editor"), QStringLiteral("scelto"), QStringLiteral("Ciao ") };
    const DesktopFakes::Shown standIns { QStringLiteral("trattenuto"), QStringLiteral("testo trattenuto"),
        QStringLiteral("Prima ") };
    program.show(programs);
    standIn.show(standIns);
    DesktopScreenReads reads(program.injector);

    const struct {
        const char* name;
        bool held;
        DesktopFakes::Shown expected;
    } rows[] = {
        { "the program's desktop", false, programs },
        { "while the stand-in holds the text back", true, standIns },
        { "once the hold has gone", false, programs },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto hold = row.held ? program.injector->holdBackThrough(standIn.injector) : nullptr;
        EXPECT_EQ(reads.windowTitle(), row.expected.window);
        EXPECT_EQ(reads.selection(), row.expected.selected);
        EXPECT_EQ(reads.textBeforeCaret(), row.expected.beforeCaret);
    }
}
