// qv_dialog_placement_helper <window>: opens one of the program's windows or dialogs the way the program does, on
// the display it is given, and prints the X windows to watch:
//   parent <window>   (a notice or a sheet: the window it stands on)
//   dialog <window>
// then stays until it is ended.
#include "account/AuthSession.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "admin/AdminDashboardView.h"
#include "app/shell/ShortcutsSheetDialog.h"
#include "audios/views/AudiosSyncIntro.h"
#include "history/HistoryStores.h"
#include "insights/AnalyticsWindowController.h"
#include "mcpguide/MCPConnectGuide.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/InputMonitor.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsWindowController.h"
#include "update/FeedbackView.h"
#include "update/UpdateAlert.h"
#include "update/Updater.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>

namespace {
void print(const char* role, const QWidget* window)
{
    std::printf("%s %llu\n", role, static_cast<unsigned long long>(window->winId()));
    std::fflush(stdout);
}

// Waits, events flowing, until the condition holds or ten seconds pass.
bool settle(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // A window off the screen's centre for the notice to stand on, active as the program's windows are when
    // the notice comes.
    QWidget parent;
    std::unique_ptr<AdminDashboardWindowController> dashboard;
    SettingsHost settingsHost(UserDefaults::standard(), Scheduler::main());
    SettingsNavigator navigator;
    MCPGuidePresenter guide(Facility<Clipboard>::get());
    FeedbackWindowController feedback(UserDefaults::standard());
    AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
    std::unique_ptr<SettingsWindowController> settings;
    std::unique_ptr<AnalyticsWindowController> analytics;
    const auto openSettings = [&](const std::optional<QString>& page) {
        settings = std::make_unique<SettingsWindowController>(navigator, session, settingsHost);
        settings->show(page);
    };
    std::set<QWidget*> before;
    if (which == QLatin1String("notice")) {
        parent.setWindowTitle(QStringLiteral("parent"));
        parent.setGeometry(60, 120, 620, 520);
        parent.show();
        parent.activateWindow();
        if (!settle([&] { return QApplication::activeWindow() == &parent; })) {
            std::fputs("the parent window never became active\n", stderr);
            return 2;
        }
        print("parent", &parent);
        before.insert(&parent);
        AudiosSyncIntro::dialog()([](AudiosSyncIntro::Answer) {});
    } else if (which == QLatin1String("update")) {
        UpdateFeedEntry entry;
        entry.version = QStringLiteral("2.4.0");
        // Notes of a large release: taller than a small screen.
        const QStringList notes = { QStringLiteral("- Dictation starts faster after the computer wakes."),
            QStringLiteral("- The history finds words inside long dictations."),
            QStringLiteral("- Fixed the bar jumping between screens of different sizes.") };
        for (int i = 0; i < 10; ++i)
            entry.changelog += notes.join(u'\n') + u'\n';
        UpdateAlertWindow::present(Updater::makeUpdateAlert(entry, QStringLiteral("2.3.1")), true, [](int) {});
    } else if (which == QLatin1String("admin")) {
        dashboard = std::make_unique<AdminDashboardWindowController>(
            AdminServices::program({}, UserDefaults::standard(), Scheduler::main()));
        dashboard->show();
    } else if (which == QLatin1String("settings")) {
        openSettings(std::nullopt);
    } else if (which == QLatin1String("settings-dev")) {
        openSettings(QStringLiteral("dev"));
    } else if (which == QLatin1String("shortcuts")) {
        // The sheet stands on the settings window, as its General page opens it.
        openSettings(std::nullopt);
        QWidget* host = settings->window();
        if (!settle([&] { return host->isVisible() && host->windowHandle() && host->windowHandle()->isExposed(); })) {
            std::fputs("the settings window never showed\n", stderr);
            return 2;
        }
        print("parent", host);
        before.insert(host);
        ShortcutsSheetDialog::open(
            host, UserDefaults::standard(), Scheduler::main(), Facility<InputMonitor>::get(), [] {}, {});
    } else if (which == QLatin1String("mcp-guide")) {
        // The guide covers the settings window it is opened over.
        openSettings(QStringLiteral("mcp"));
        guide.present(ConnectorsClient::MCPConnectKind::claude, settings->window());
    } else if (which == QLatin1String("feedback")) {
        feedback.show();
    } else if (which == QLatin1String("analytics")) {
        analytics = std::make_unique<AnalyticsWindowController>(
            InsightsLoader::of(HistoryStores::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main())),
            UserDefaults::standard(), Scheduler::main());
        analytics->show();
    } else {
        std::fputs("usage: qv_dialog_placement_helper <notice|update|admin|settings|settings-dev|shortcuts|mcp-guide|"
                   "feedback|analytics>\n",
            stderr);
        return 2;
    }
    QWidget* dialog = nullptr;
    settle([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window))
                dialog = window;
        return dialog != nullptr;
    });
    if (!dialog) {
        std::fputs("no dialog opened\n", stderr);
        return 2;
    }
    print("dialog", dialog);
    return QApplication::exec();
}
