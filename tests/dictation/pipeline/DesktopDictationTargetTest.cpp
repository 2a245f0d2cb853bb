#include "dictation/pipeline/DesktopDictationTarget.h"

#include "dictation/DesktopFakes.h"

#include <gtest/gtest.h>

// The text before the caret is read from the field the target's injector sees at the moment, the stand-in's while a
// hold is on, never from the installed accessibility.
TEST(DesktopDictationTarget, ReadsTheTextBeforeTheCaretThroughItsInjector)
{
    DesktopFakes program;
    DesktopFakes standIn;
    program.show({ QStringLiteral("editor"), QString(), QStringLiteral("Ciao ") });
    standIn.show({ QStringLiteral("trattenuto"), QString(), QStringLiteral("Prima ") });
    DesktopDictationTarget target(program.injector);
    EXPECT_EQ(target.textBeforeCaret(), QStringLiteral("Ciao "));
    {
        const auto hold = program.injector->holdBackThrough(standIn.injector);
        EXPECT_EQ(target.textBeforeCaret(), QStringLiteral("Prima "));
    }
    EXPECT_EQ(target.textBeforeCaret(), QStringLiteral("Ciao "));
}
