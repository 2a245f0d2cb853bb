#include "ProgramLog.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/SidebarRow.h"
#include "platform/Clock.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "uikit/QVM3Switch.h"
#include "BuildPaths.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The whole program on a display: a second start (the reopen, as the tray's "Apri Quenvale" does) opens the main
// window, a click on the sidebar switches the section, the top bar's switch pauses dictation (the shortcut is then
// refused by the start gate with the paused message) and resumes it.
TEST(MainWindowOnDisplay, secondStartOpensTheWindowWhoseSwitchPausesTheStartGate)
{
    // A returning user: signed in, past the onboarding (which would open first, in English) and the audios notice.
    SignedInDesktop desktop({ .email = QStringLiteral("finestra@example.com") });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    const QProcessEnvironment env = desktop.environment();
    const LogMark mark;
    ASSERT_TRUE(desktop.launch(env)) << desktop.error().toStdString();
    // Past the onboarding, the launch opens the main window; the program opened again (as from its
    // launcher) asks the running copy to show it, and ends.
    const auto opened = [&] { return mark.since().contains(QStringLiteral("finestra principale: mostrata")); };
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil(opened)) << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("finestra principale: mostrata (sezione dictation)")));

    // Other windows of the program may carry the same title: the main window is the one of its size.
    std::optional<std::pair<QString, QRect>> found;
    ASSERT_TRUE(waitUntil([&] {
        found = findWindow(session, programWindows, [](const QRect& r) { return r.width() >= 900; });
        return found.has_value();
    })) << "the main window is not on the display";
    const QString window = found->first;
    EXPECT_GE(found->second.height(), 620);

    // The same view, laid out here at the window's size, tells where its controls are.
    MainAppView layout(UserDefaults::standard(), Scheduler::main(), std::make_shared<MainNavigator>(),
        std::make_shared<ProgramMainWindowParts>(
            HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), DesktopFacilities::loaded()),
            AccountObjects::production(UserDefaults::standard(),
                SessionSyncObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                    UserDefaults::standard(), Scheduler::main())
                    .uploader),
            nullptr));
    layout.resize(found->second.size());
    layout.show();
    QCoreApplication::processEvents();

    const QPoint toggle = centreIn(&layout, layout.topBar()->dictationToggle()->switchControl());
    ASSERT_TRUE(clickIn(session, window, toggle));
    ASSERT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale sospeso dall'interruttore globale"));
    })) << mark.since().toStdString();

    // The dictation shortcut while paused: refused, with the paused message.
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(
            QStringLiteral("dettatura sospesa: Quenvale è in pausa (toggle OFF) — start ignorato"));
    })) << mark.since().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale è in pausa — riattivalo dal menu o dall'interruttore"));
    })) << mark.since().toStdString();

    ASSERT_TRUE(clickIn(session, window, toggle));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale riattivato dall'interruttore globale"));
    })) << mark.since().toStdString();

    // The sidebar switches the section (last: another section's top bar is laid out otherwise).
    ASSERT_TRUE(clickIn(session, window, centreIn(&layout, layout.sidebar()->rowFor(MainSection::insights))));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("finestra principale: sezione insights"));
    })) << mark.since().toStdString();

    desktop.program().process.terminate();
    ASSERT_TRUE(desktop.program().process.waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(desktop.program().process.exitCode(), 0);
}

} // namespace
