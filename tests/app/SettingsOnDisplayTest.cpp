// The whole program on a display with its settings window opened from the tray, driven as a user would:
// launch at login switched on and off, a new dictation shortcut recorded (the old grab released, the new
// one starting a dictation), the local history cleared, the coding agents connected and disconnected.
// Results are read from files, the program's log and the X server; where a control lies comes from the
// same views laid out in this process, and what the window shows from the X server's pixels.
#include "ProgramLayouts.h"
#include "ProgramLog.h"
#include "WindowPixels.h"
#include "agent/bridge/AgentModeActivation.h"
#include "account/AuthSession.h"
#include "core/SettingsKeys.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Clock.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/UserDefaults.h"
#include "settings/AgentsGroup.h"
#include "settings/DataPrivacyPage.h"
#include "settings/GeneralPage.h"
#include "settings/LaunchAtLogin.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutsSheet.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "uikit/QVButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelToggle.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

bool near(const QRect& rect, QSize size)
{
    return std::abs(rect.width() - size.width()) <= 2 && std::abs(rect.height() - size.height()) <= 2;
}

// The status menu's "Shortcuts" entry opens the settings on the general page: the window on the display.
// The keys pass over the enabled entries above it: "Paste last transcript" is one only with a history.
void openSettingsFromTray(
    const XvfbSession& session, TrayHost& tray, bool withHistory, std::optional<std::pair<QString, QRect>>& found)
{
    // "Paste last transcript" is disabled without a history, and the keys skip it.
    ASSERT_TRUE(tray.chooseFromMenu(withHistory ? 4 : 3)) << tray.error().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        found = findWindow(session, programWindows, [](const QRect& r) { return near(r, { 940, 640 }); });
        return found.has_value();
    })) << "the settings window is not on the display";
}

TEST(SettingsOnDisplay, trayOpensSettingsWhereLaunchAtLoginShortcutAndHistoryClearingTakeEffect)
{
    // A returning user, signed out: the settings here need no account.
    SignedInDesktop desktop({ .backend = false, .tray = true });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    const QString display = session.displayName();
    TrayHost& tray = desktop.tray();

    // A short history to clear, and no autostart entry yet.
    const QString history = TranscriptionHistoryStore::accountHistoryFile();
    {
        TranscriptionHistoryStore store(history);
        for (int i = 0; i < 3; ++i)
            store.append(TranscriptionRecord::make(QDateTime::currentDateTimeUtc().addSecs(-60 * (i + 1)),
                QStringLiteral("nota %1").arg(i), QStringLiteral("Nota %1.").arg(i)));
    }
    ASSERT_TRUE(QFile::exists(history));
    QFile::remove(LaunchAtLogin::autostartFile());

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
    RunningProgram& program = desktop.program();
    std::optional<std::pair<QString, QRect>> found;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray(session, tray, true, found));
    const QString window = found->first;
    SettingsLayout layout(found->second.size(), SettingsPageIds::general);
    auto* general = layout.view->findChild<GeneralPage*>();
    ASSERT_NE(general, nullptr);

    // Launch at login: the autostart entry comes and goes with the switch.
    ASSERT_TRUE(waitUntil([&] { return layout.showsAsHere(display, window, general->launchAtLoginRow()); }))
        << "the general page is not drawn as laid out here";
    const QPoint launch = centreIn(layout.view.get(), general->launchAtLoginRow()->toggle());
    ASSERT_TRUE(clickIn(session, window, launch));
    EXPECT_TRUE(waitUntil([] { return QFile::exists(LaunchAtLogin::autostartFile()); }));
    EXPECT_TRUE(readText(LaunchAtLogin::autostartFile()).contains(QStringLiteral("Exec=")));
    ASSERT_TRUE(clickIn(session, window, launch));
    EXPECT_TRUE(waitUntil([] { return !QFile::exists(LaunchAtLogin::autostartFile()); }));

    // A new shortcut recorded in the sheet: its pencil starts the recorder, the combination is pressed.
    auto* change = general->shortcutRow()->findChild<QVButton*>();
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(clickIn(session, window, centreIn(layout.view.get(), change)));
    std::optional<std::pair<QString, QRect>> sheetWindow;
    ASSERT_TRUE(waitUntil([&] {
        sheetWindow = findWindow(session, { QStringLiteral("--name"), QStringLiteral("^Scorciatoie$") },
            [](const QRect& r) { return r.width() > 200; });
        return sheetWindow.has_value();
    })) << "the shortcuts sheet did not open";
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new ShortcutsSheet(
        UserDefaults::standard(), Scheduler::main(), InputMonitor::makeNull(), [] {}, [] {});
    column->addWidget(sheet);
    dialog.resize(sheetWindow->second.size());
    dialog.show();
    QCoreApplication::processEvents();
    QWidget* pencil = nullptr;
    for (auto* child : sheet->findChildren<QWidget*>())
        if (child->toolTip() == QStringLiteral("Registra una nuova combinazione"))
            pencil = child;
    ASSERT_NE(pencil, nullptr);
    ASSERT_TRUE(clickIn(session, sheetWindow->first, centreIn(&dialog, pencil)));
    // The window manager gives the clicked sheet the keys in its own time; a hand waits to see it.
    ASSERT_TRUE(waitUntil([&] { return isActiveWindow(session, sheetWindow->first); }))
        << "the shortcuts sheet did not become the active window";
    ASSERT_TRUE(session.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+k") }));
    ASSERT_TRUE(session.xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    EXPECT_TRUE(waitUntil([&] {
        return !findWindow(session, { QStringLiteral("--name"), QStringLiteral("^Scorciatoie$") },
            [](const QRect& r) { return r.width() > 200; });
    })) << "Escape did not close the shortcuts sheet";
    // The old grab is released: another client can take Alt+Space now.
    QString error;
    auto other = LinuxFacilities::makeX11GlobalHotKeys(display, &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        if (other->registerHotKey(7, 49, KeyTable::carbonOption) != GlobalHotKeys::RegisterResult::registered)
            return false;
        other->unregisterHotKey(7);
        return true;
    })) << "Alt+Space is still grabbed";
    // The new one starts a dictation. The recording's Alt press counted as a tap of the bare key, and a
    // press right after that is taken for a bounce: pause as a hand would.
    pump(400);
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k") }));
    EXPECT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("hotkey: hotkey PTT start")); }))
        << mark.since().toStdString();
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k") }));

    // The local history cleared from the data page: the file is gone.
    ASSERT_TRUE(clickIn(session, window, layout.sidebarRow(SettingsPageIds::privacy)));
    SettingsLayout privacy(found->second.size(), SettingsPageIds::privacy);
    auto* page = privacy.view->findChild<DataPrivacyPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return privacy.showsAsHere(display, window, page->reviewRow()); }))
        << "the data page is not drawn as laid out here";
    // The history's row may lie at the page's fold.
    ASSERT_TRUE(privacy.scrollToShow(session, window, page->clearButton())) << "no wheel position shows Clear";
    ASSERT_TRUE(waitUntil([&] { return privacy.showsAsHere(display, window, page->clearButton()); }))
        << "the data page is not drawn as laid out here";
    ASSERT_TRUE(clickIn(session, window, centreIn(privacy.view.get(), page->clearButton())));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(history); }));

    program.stop();
    EXPECT_EQ(program.process.exitCode(), 0);
}

TEST(SettingsOnDisplay, agentsSwitchOnTheMcpPageConnectsAndDisconnectsTheCodingAgents)
{
    // A returning user, signed out: the settings here need no account.
    SignedInDesktop desktop({ .backend = false, .tray = true });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    const QString display = session.displayName();
    TrayHost& tray = desktop.tray();

    // Agent mode on, and no agent hooked yet.
    const AgentModeActivation::Locations locations = AgentModeActivation::defaultLocations();
    const QString backup = QStringLiteral(".quenvale-backup");
    for (const QString& file : { locations.claudeSettings(), locations.claudeSettings() + backup,
             locations.codexHooks(), locations.codexHooks() + backup, locations.hookScript() })
        QFile::remove(file);
    removeSetting(UserDefaults::standard(), SettingsKeys::agentBridge);

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
    RunningProgram& program = desktop.program();
    std::optional<std::pair<QString, QRect>> found;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray(session, tray, false, found));
    const QString window = found->first;
    SettingsLayout general(found->second.size(), SettingsPageIds::general);
    ASSERT_TRUE(clickIn(session, window, general.sidebarRow(SettingsPageIds::mcp)));

    // The agents group closes the page, below the fold. The program's page is first seen drawn at its
    // top, then turned by as many wheel notches as bring the switch's row into view here, and seen again.
    SettingsLayout mcp(found->second.size(), SettingsPageIds::mcp);
    auto* group = mcp.view->findChild<AgentsGroup*>();
    ASSERT_NE(group, nullptr) << "agent mode is on: the page holds the agents group";
    EXPECT_FALSE(group->hooksInstalled());
    auto* page = mcp.view->findChild<QVPanelPage*>();
    ASSERT_NE(page, nullptr);
    QWidget* row = group->toggleRow();
    const QPoint margin = page->mapTo(mcp.view.get(), QPoint(8, 8));
    const QRect top(page->mapTo(mcp.view.get(), QPoint(0, 0)), QSize(page->viewport()->width(), 120));
    ASSERT_TRUE(waitUntil([&] {
        return looksAlike(windowPixels(display, window, top), mcp.view->grab(top).toImage());
    })) << "the MCP page is not drawn as laid out here";
    QScrollBar* bar = page->verticalScrollBar();
    const int notch = QApplication::wheelScrollLines() * bar->singleStep();
    const int rowTop = row->mapTo(page->widget(), QPoint(0, 0)).y();
    const int notches = std::max(0, (rowTop + row->height() - page->viewport()->height() + notch - 1) / notch);
    // The last notch may run into the page's end, where the program's page stops as this one does.
    const int position = std::min(notches * notch, bar->maximum());
    bar->setValue(position);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->value(), position) << "no wheel position shows the switch";
    ASSERT_TRUE(page->viewport()->rect().contains(QRect(row->mapTo(page->viewport(), QPoint(0, 0)), row->size())))
        << "the switch's row does not fit in the page";
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(margin.x()), QString::number(margin.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
        QString::number(notches), QStringLiteral("5") }));
    ASSERT_TRUE(waitUntil([&] { return mcp.showsAsHere(display, window, row); }))
        << "the agents switch did not come into view";
    // A click on the switch, the pointer then off it (a hovered switch is drawn otherwise).
    const auto flip = [&, hookSwitch = centreIn(mcp.view.get(), group->toggleRow()->toggle())] {
        return clickIn(session, window, hookSwitch)
            && session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                QString::number(margin.x()), QString::number(margin.y()) });
    };

    // On: both agents' settings name the hook script, which is in place to run.
    ASSERT_TRUE(flip());
    ASSERT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("AGENT hook: installati → collegato")); }))
        << mark.since().toStdString();
    const QByteArray connected = readFile(locations.claudeSettings());
    EXPECT_TRUE(connected.contains(locations.hookScript().toUtf8())) << connected.toStdString();
    EXPECT_TRUE(readFile(locations.codexHooks()).contains(locations.hookScript().toUtf8()));
    EXPECT_TRUE(QFileInfo(locations.hookScript()).isExecutable());
    group->recheck();
    EXPECT_TRUE(group->hooksInstalled());
    EXPECT_TRUE(waitUntil([&] { return mcp.showsAsHere(display, window, row); })) << "the switch does not show on";

    // Off: the program's entries leave both files, the Claude file's previous bytes are kept aside, and
    // the script stays for the next time.
    ASSERT_TRUE(flip());
    ASSERT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("AGENT hook: rimossi → scollegato")); }))
        << mark.since().toStdString();
    EXPECT_FALSE(readFile(locations.claudeSettings()).contains(locations.hookScript().toUtf8()));
    EXPECT_FALSE(readFile(locations.codexHooks()).contains(locations.hookScript().toUtf8()));
    EXPECT_EQ(readFile(locations.claudeSettings() + backup), connected);
    EXPECT_TRUE(QFile::exists(locations.hookScript()));
    group->recheck();
    EXPECT_FALSE(group->hooksInstalled());
    EXPECT_TRUE(waitUntil([&] { return mcp.showsAsHere(display, window, row); })) << "the switch does not show off";

    program.stop();
    EXPECT_EQ(program.process.exitCode(), 0);
}

} // namespace
