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

// The placeholder space goes into the application in front through the target's injector, and not when the caret
// indicator found no caret; the target takes it back before the text.
TEST(DesktopDictationTarget, TypesThePlaceholderSpaceIntoTheApplicationInFront)
{
    const struct {
        const char* name;
        bool caretFallback;
        QString typed;
    } rows[] = {
        { "beside the caret", false, QStringLiteral(" ⟨key:51+0⟩") },
        { "no caret found", true, QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopFakes program;
        const QString app = QStringLiteral("org.gnome.gedit");
        program.front->setFrontmost(app);
        program.ax->setFocused(FakeAccessibility::emptyField(QStringLiteral("AXSearchField")));
        DesktopDictationTarget target(program.injector);
        target.typePlaceholderSpace(row.caretFallback);
        auto after = FakeAccessibility::emptyField(QStringLiteral("AXSearchField"));
        after.characterCount = 1;
        after.caretOffset = 1;
        program.ax->setFocused(after);
        target.removePlaceholderSpace(app, QStringLiteral("prima del testo"));
        EXPECT_EQ(program.typer->transcript(), row.typed);
    }
}
