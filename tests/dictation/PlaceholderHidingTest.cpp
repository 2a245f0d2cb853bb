/*
 * Checks the space typed into an empty field at the start of a dictation and taken back before the
 * text arrives. The pending space is static state that links two calls: typePlaceholderSpace sets
 * it, and removePlaceholderSpace deletes the space at most once, or leaves it where the
 * application, the field, the caret or a block speaks against a Backspace. The fake fields do not
 * change when the typer types, so a test sets the new state of the field itself between the two
 * calls. Results are read from the typer's transcript and from the last line of the log.
 */
#include "core/SettingsKeys.h"
#include "dictation/PlaceholderHiding.h"

#include "DesktopFakes.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Flushes first, since the newest line may not have reached the file yet. Returns what follows the
// first "] " of the last line that is not empty, which drops the prefix; a log that cannot be
// opened or has no lines gives an empty string.
QString lastLogLine()
{
    qv::flushLog();
    QFile f(qv::logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().section(QStringLiteral("] "), 1);
}

class PlaceholderHidingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Ends a space that a test left pending. It is static state, so it would otherwise be met
        // by the next test.
        PlaceholderHiding::removePlaceholderSpace(*fakes.injector, std::nullopt, QStringLiteral("reset"));
        UserDefaults::standard().removeAll();
    }
    DesktopFakes fakes;
    const QString app = QStringLiteral("org.gnome.gedit");
};
} // namespace

TEST_F(PlaceholderHidingTest, SpaceTypedIntoAnEmptyFieldAndDeletedBeforeTheText)
{
    fakes.front->setFrontmost(app);
    fakes.ax->setFocused(FakeAccessibility::emptyField(QStringLiteral("AXSearchField")));
    PlaceholderHiding::typePlaceholderSpace(*fakes.injector, app, false);
    EXPECT_EQ(lastLogLine(), QStringLiteral("segnaposto: spazio battuto (AXSearchField)"));
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral(" "));
    // The field as it stands once the space has arrived: one character, with the caret behind it.
    // Without this step the removal would still see an empty field.
    auto after = FakeAccessibility::emptyField(QStringLiteral("AXSearchField"));
    after.characterCount = 1;
    after.caretOffset = 1;
    fakes.ax->setFocused(after);
    // The application is written in another case than when the space was typed and still counts as
    // the same one.
    PlaceholderHiding::removePlaceholderSpace(
        *fakes.injector, QStringLiteral("ORG.gnome.gedit"), QStringLiteral("prima del testo"));
    EXPECT_EQ(lastLogLine(), QStringLiteral("segnaposto: spazio cancellato (prima del testo)"));
    // Key 51 is Backspace in KeyTable, here without modifiers.
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral(" ⟨key:51+0⟩"));
    PlaceholderHiding::removePlaceholderSpace(*fakes.injector, app, QStringLiteral("annullata")); // at most once
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral(" ⟨key:51+0⟩"));
}

TEST_F(PlaceholderHidingTest, NothingTypedWhenItWouldTouchTheUsersText)
{
    struct Row {
        const char* name;
        bool settingOn;
        bool fallback;
        std::optional<Accessibility::FocusedElement> focused;
        QString log;
    };
    auto withText = FakeAccessibility::emptyField(QStringLiteral("AXTextField"));
    withText.characterCount = 4;
    auto withSelection = FakeAccessibility::emptyField(QStringLiteral("AXTextArea"));
    withSelection.hasSelection = true;
    auto unknownCount = FakeAccessibility::emptyField(QStringLiteral("AXTextField"));
    // An unknown count is not a count of zero: the field may hold text, so no space is typed.
    unknownCount.characterCount.reset();
    // Each row has one reason to hold the space back, and one is enough. In a selection, for
    // instance, the space would replace the selected text.
    const QList<Row> rows = {
        { "setting off", false, false, FakeAccessibility::emptyField(QStringLiteral("AXTextField")),
            QStringLiteral("segnaposto: niente spazio (ripiego=false ruolo=AXTextField)") },
        { "caret not located", true, true, FakeAccessibility::emptyField(QStringLiteral("AXTextField")),
            QStringLiteral("segnaposto: niente spazio (ripiego=true ruolo=AXTextField)") },
        { "field holds text", true, false, withText,
            QStringLiteral("segnaposto: niente spazio (ripiego=false ruolo=AXTextField)") },
        { "selection", true, false, withSelection,
            QStringLiteral("segnaposto: niente spazio (ripiego=false ruolo=AXTextArea)") },
        { "content unknown", true, false, unknownCount,
            QStringLiteral("segnaposto: niente spazio (ripiego=false ruolo=AXTextField)") },
        { "nothing focused", true, false, std::nullopt,
            QStringLiteral("segnaposto: niente spazio (ripiego=false ruolo=-)") },
    };
    fakes.front->setFrontmost(app);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Written for each row because the first one turns the setting off and the others need it
        // on.
        writeSetting(UserDefaults::standard(), SettingsKeys::hidePlaceholderWhileDictating, row.settingOn);
        fakes.ax->setFocused(row.focused);
        PlaceholderHiding::typePlaceholderSpace(*fakes.injector, app, row.fallback);
        EXPECT_EQ(lastLogLine(), row.log);
        // The typer is not cleared in this loop, so a space typed by an earlier row would show
        // here too.
        EXPECT_EQ(fakes.typer->transcript(), QString());
        EXPECT_FALSE(PlaceholderHiding::hasPendingSpace());
    }
}

TEST_F(PlaceholderHidingTest, SpaceLeftWhenFocusMovedOrInjectionBlocked)
{
    const QString terminal = QStringLiteral("org.gnome.terminal");
    struct Row {
        const char* name;
        std::function<void(DesktopFakes&)> change;
        std::optional<QString> currentApp;
        QString log;
    };
    // In the first row the terminal is still in front; only the application passed to the removal
    // differs. In the second the application is right, but the Backspace would go into a password
    // field.
    const QList<Row> rows = {
        { "another application", [](DesktopFakes&) {}, QStringLiteral("firefox"),
            QStringLiteral("segnaposto: spazio lasciato — app diversa (prima del testo)") },
        { "password field",
            [](DesktopFakes& f) {
                auto p = FakeAccessibility::emptyField(QStringLiteral("AXSecureTextField"));
                p.isPassword = true;
                f.ax->setFocused(p);
            },
            terminal, QStringLiteral("segnaposto: spazio lasciato — iniezione bloccata (prima del testo)") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.typer->clear();
        // A terminal gets its space even with no focused element to examine, and the log then says
        // terminale where it otherwise names the role.
        fakes.ax->setFocused(std::nullopt);
        fakes.front->setFrontmost(terminal);
        PlaceholderHiding::typePlaceholderSpace(*fakes.injector, terminal, false);
        EXPECT_EQ(lastLogLine(), QStringLiteral("segnaposto: spazio battuto (terminale)"));
        row.change(fakes);
        PlaceholderHiding::removePlaceholderSpace(*fakes.injector, row.currentApp, QStringLiteral("prima del testo"));
        EXPECT_EQ(lastLogLine(), row.log);
        EXPECT_EQ(fakes.typer->transcript(), QStringLiteral(" "));
    }

    // A field whose caret moved since the space went in keeps the space.
    fakes.typer->clear();
    fakes.front->setFrontmost(app);
    fakes.ax->setFocused(FakeAccessibility::emptyField(QStringLiteral("AXTextField")));
    PlaceholderHiding::typePlaceholderSpace(*fakes.injector, app, false);
    // The caret offset of 1 is what the typed space would leave, but the element is another one,
    // field-2, where a Backspace would delete something that was not typed here.
    auto moved = FakeAccessibility::emptyField(QStringLiteral("AXTextField"), QStringLiteral("field-2"));
    moved.caretOffset = 1;
    fakes.ax->setFocused(moved);
    PlaceholderHiding::removePlaceholderSpace(*fakes.injector, app, QStringLiteral("annullata"));
    EXPECT_EQ(lastLogLine(), QStringLiteral("segnaposto: spazio lasciato — campo o cursore cambiato (annullata)"));
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral(" "));

    // A password field when the space should be typed: nothing typed, nothing logged, nothing pending.
    auto p = FakeAccessibility::emptyField(QStringLiteral("AXTextField"));
    // The role stays that of an ordinary text field, so the password flag alone has to stop the
    // space.
    p.isPassword = true;
    fakes.ax->setFocused(p);
    // The refusal is silent, so the line logged by the step before must still be the last one.
    const QString before = lastLogLine();
    PlaceholderHiding::typePlaceholderSpace(*fakes.injector, app, false);
    EXPECT_EQ(lastLogLine(), before);
    EXPECT_FALSE(PlaceholderHiding::hasPendingSpace());
}
