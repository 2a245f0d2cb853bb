/*
 * Builds the production history and account objects and checks that the insights screen appears in
 * both its places: embedded as a page of the main window, and standing alone in the window that
 * MainWindowControllers opens. The second test launches the built program as a separate process
 * with its self-test switch set, then judges it by its exit status and by the log it wrote under a
 * temporary home.
 */
#include "app/wiring/MainWindowControllers.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/WindowRequests.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "insights/AnalyticsWindowController.h"
#include "insights/InsightsView.h"
#include "mainwindow/MainNavigator.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "uikit/WindowFit.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// The main window's insights section and the insights window are the real screen.
TEST(InsightsWiring, TheInsightsSectionAndWindowShowTheRealScreen)
{
    const auto objects
        = HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
            UserDefaults::standard(), DesktopFacilities::loaded());
    const auto account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    // No parent is passed, so the unique_ptr owns the page. The parts object is a temporary gone
    // at the end of this statement, and the page has to work without it.
    std::unique_ptr<QWidget> page(ProgramMainWindowParts(objects, account, nullptr)
                                      .page(MainSection::insights, std::make_shared<MainNavigator>(), nullptr));
    auto* screen = qobject_cast<InsightsView*>(page.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isEmbedded());

    MainWindowControllers windows(std::make_shared<WindowRequests>(), objects, account, nullptr, nullptr, nullptr);
    windows.showAnalytics();
    QWidget* window = windows.analytics().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Insights Quenvale"));
    // 820 x 560 where the screen has room for it.
    EXPECT_EQ(window->minimumSize(),
        WindowFit::minimumWithin(QSize(820, 560), QGuiApplication::primaryScreen()->availableGeometry(),
            WindowFit::assumedDecorations(window)));
    EXPECT_NE(window->findChild<InsightsView*>(), nullptr);
    EXPECT_FALSE(window->findChild<InsightsView*>()->isEmbedded());
    // The same pointer is compared and used after the close, so the window has to survive it; one
    // deleted on close would leave the pointer dangling.
    window->close();
    windows.showAnalytics();
    EXPECT_EQ(windows.analytics().window(), window) << "closing only hides the window";
    EXPECT_TRUE(window->isVisible());
    windows.hideWindowsForSignIn();
    EXPECT_FALSE(window->isVisible());
}

// The switch run as a process: the self-test passes and the process says so with status 0.
TEST(InsightsWiring, TheAnalyticsSelfTestProcessEndsWithItsVerdict)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each variable points to a folder named after itself under the temporary home, which is why
    // the log is read further down from a path beginning with XDG_STATE_HOME.
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    env.insert(QStringLiteral("QUENVALE_ANALYTICS_SELFTEST"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QV_PROGRAM_PATH), {});
    // False after 60 seconds, and also when the program could not be started, so the checks below
    // see only a process that has ended.
    ASSERT_TRUE(program.waitForFinished(60000));
    // The exit code means something only after a normal exit, so a crash has to be told apart
    // first.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile log(home.filePath(QStringLiteral("XDG_STATE_HOME/Quenvale/Quenvale.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("analytics SELFTEST: PASS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("analytics SELFTEST: fine")));
}

} // namespace
