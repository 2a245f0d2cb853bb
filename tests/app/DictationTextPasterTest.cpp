#include "app/wiring/DictationTextPaster.h"

#include "dictation/DesktopFakes.h"

#include <gtest/gtest.h>

// In xterm and its kin the text goes on the PRIMARY selection of the paster's injector, the held text's while the
// sound self-test holds it back, never the installed selection; Shift+Insert then pastes it, and the clipboard is
// left alone.
TEST(DictationTextPaster, AnXtermPastesThroughTheSelectionTheInjectorUsesNow)
{
    DesktopFakes program;
    DesktopFakes standIn;
    program.front->setFrontmost(QStringLiteral("xterm"));
    standIn.front->setFrontmost(QStringLiteral("xterm"));
    DictationTextPaster paster(program.injector);
    const struct {
        const char* name;
        bool held;
        DesktopFakes& receiver;
        DesktopFakes& other;
    } rows[] = {
        { "the program's desktop", false, program, standIn },
        { "while the stand-in holds the text back", true, standIn, program },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.name);
        const auto hold = row.held ? program.injector->holdBackThrough(standIn.injector) : nullptr;
        paster.pasteText(text);
        EXPECT_EQ(row.receiver.selection->text(), text);
        EXPECT_TRUE(row.receiver.typer->transcript().endsWith(QStringLiteral("⟨key:114+200⟩")));
        EXPECT_NE(row.other.selection->text(), text);
        EXPECT_EQ(row.receiver.clipboard->text(), std::nullopt);
    }
}

// Which way the text goes is the known terminals' word, by desktop-file id or window class in any case: the terminals
// that bind nothing to Ctrl+Shift+V get the selection, every other window the clipboard and its paste keys.
TEST(DictationTextPaster, TheKnownTerminalsSayWhichWindowsGetTheSelection)
{
    const struct {
        const char* frontmost;
        bool selection;
    } rows[] = {
        { "URxvt", true },
        { "debian-xterm", true },
        { "org.gnome.Terminal", false },
        { "kitty", false },
        { "org.mozilla.firefox", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frontmost);
        DesktopFakes desktop;
        desktop.front->setFrontmost(QString::fromLatin1(row.frontmost));
        DictationTextPaster paster(desktop.injector);
        const QString text = QStringLiteral("ultima trascrizione");
        paster.pasteText(text);
        EXPECT_EQ(desktop.selection->text() == text, row.selection);
        EXPECT_EQ(desktop.clipboard->text() == text, !row.selection);
    }
}
