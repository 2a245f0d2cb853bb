// The settings' lines for sway's key bindings, against a real sway: the lines load in sway as they are shown, and
// the block says whether sway's configuration holds them.
#include "core/Localization.h"
#include "platform/CompositorBindings.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "settings/CompositorBindingsBlock.h"
#include "settings/GeneralPage.h"
#include "settings/SettingsHost.h"
#include "support/DesktopTestHelpers.h"
#include "support/SwaySession.h"
#include "uikit/QVButton.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the settings block for sway's bindings in three stages: the lines it shows, the lines its
// button copies, and its verdict on sway's configuration. For the last, each case rewrites the
// session's configuration as the starting content plus that row's lines, has sway reload it, and
// refreshes the block until the verdict matches. Opening with truncation drops the lines of the
// row before, and a write that takes fewer bytes than given counts as failed.
bool writeConfig(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

TEST(CompositorBindingsOnSway, settingsShowsTheLinesAndWhetherSwayHasThem)
{
    for (const char* program : { "sway", "swaymsg", "Xwayland", "setpriv" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    SwaySession sway;
    ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
    QFile started(sway.configFile());
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // The base of every case: the session's own settings stay in each rewritten file, and the
    // first row tests them with no binding added.
    const QByteArray own = started.readAll();
    started.close();
    QString error;
    SettingsHost::Roles roles = SettingsHost::Roles::ownRoles();
    // Only this role is replaced, with one tied to the test session's socket; it has to be in
    // place before the host is built from the roles.
    roles.compositorBindings
        = LinuxFacilities::makeSwayBindings(sway.environment().value(QStringLiteral("SWAYSOCK")), &error);
    ASSERT_TRUE(roles.compositorBindings && roles.compositorBindings->isAvailable()) << error.toStdString();
    // The state sentences compared at the end are the English ones.
    setAppLanguage(QStringLiteral("en"));

    SettingsHost host(UserDefaults::standard(), Scheduler::main(), roles);
    GeneralPage page(host);
    // The simulated click below lands at a position inside the button, so the page gets a size and
    // is shown first.
    page.resize(900, 700);
    page.show();
    CompositorBindingsBlock* block = page.compositorBindings();
    ASSERT_TRUE(block) << "the General page shows no lines for sway";
    const QString lines = block->shownLines();
    const QString command = CompositorBindingsBlock::programCommand();
    // The default shortcut, Alt+Space, in sway's names; this very program, by its full path (no PATH finds it).
    EXPECT_EQ(lines,
        QStringLiteral("bindsym --no-repeat Mod1+space exec %1 --dictation start\n"
                       "bindsym --release Mod1+space exec %1 --dictation stop")
            .arg(command));
    EXPECT_TRUE(command.endsWith(QStringLiteral("test_platform_wayland"))) << command.toStdString();

    // The copy button puts the lines on the clipboard, as they are pasted into the file.
    QGuiApplication::clipboard()->clear();
    auto* copy = block->findChild<QVButton*>();
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);

    // Index 0 is the press line (start) and index 1 the release line (stop), the order compared
    // above.
    const QStringList shown = lines.split(QLatin1Char('\n'));
    // One block goes through the rows in order, so the commented-out row must turn the verdict
    // back to false after a true. The last row has another key, another program name and the
    // release before the press, and still counts as seen: the verdict does not need the exact text
    // shown.
    const struct {
        const char* name;
        QString added;
        bool seen;
    } cases[] = {
        { "sway's configuration as it started", {}, false },
        { "only the press", shown[0], false },
        { "only the release", shown[1], false },
        { "both lines as settings shows them", lines, true },
        { "both lines commented out", QStringLiteral("# ") + shown[0] + QStringLiteral("\n# ") + shown[1], false },
        { "both lines in a bindsym block", QStringLiteral("bindsym --release {\n  Mod4+d exec quenvale --dictation stop\n}\n"
                                                          "bindsym --no-repeat {\n  Mod4+d exec quenvale --dictation start\n}"),
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The added text has no line end of its own, so one is appended to close its last line.
        ASSERT_TRUE(writeConfig(sway.configFile(), own + c.added.toUtf8() + '\n'));
        // sway refuses a configuration with errors: the lines load as they are shown.
        ASSERT_TRUE(sway.swaymsg({ QStringLiteral("reload") })) << "sway did not load the lines";
        // Refreshing on every pass lets a verdict that changes a little after the reload still end
        // the wait.
        EXPECT_TRUE(waitFor([&] {
            block->refresh();
            return block->seen() == c.seen;
        }));
        EXPECT_EQ(block->shownState(),
            c.seen ? QStringLiteral("Seen: sway has these bindings.")
                   : QStringLiteral("Not seen yet in the sway configuration."));
    }
    // The language outlives this test's objects, so tests that run later in the same process would
    // otherwise find English.
    setAppLanguage(QStringLiteral("it"));
}

} // namespace
