// The whole program on a display, signed in to the project's backend with fifty dictations on disk,
// driven as a user would: the tray menu opens the main window, the history is searched, a click on a
// row copies its text, a row is corrected inline and another deleted. Results are read from the
// files and the clipboard; where a control lies comes from the same view laid out in this process.
#include "ProgramLayouts.h"
#include "ProgramLog.h"
#include "WindowPixels.h"
#include "app/wiring/MainWindowPages.h"
#include "account/AccountNames.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/home/CorrectionEditor.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HomeControls.h"
#include "mainwindow/home/HomeRowActions.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "uikit/ActionMenuLook.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVActionMenuView.h"
#include "uikit/QVIconButton.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

const QString copiedText = QStringLiteral("Ricordati di comprare il latte e il pane");
const QString misheard = QStringLiteral("Domani incontro Marko per il preventivo");
const QString corrected = QStringLiteral("Domani incontro Marco per il preventivo");
const QString doomed = QStringLiteral("Appunto da buttare sulla lavagnetta");

// Fifty dictations of the last hours in the account's history file; the named ones among them.
void writeHistory()
{
    TranscriptionHistoryStore store(TranscriptionHistoryStore::accountHistoryFile());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 49; i >= 0; --i) {
        QString text = QStringLiteral("Nota numero %1 sul progetto del cliente").arg(i + 1);
        if (i == 7)
            text = copiedText;
        else if (i == 12)
            text = misheard;
        else if (i == 20)
            text = doomed;
        store.append(TranscriptionRecord::make(now.addSecs(-600 * (i + 1)), text, text));
    }
}

QString clipboardText(const QString& display)
{
    const CommandResult result = runCommand(QStringLiteral("xclip"),
        { QStringLiteral("-display"), display, QStringLiteral("-o"), QStringLiteral("-selection"),
            QStringLiteral("clipboard") },
        std::chrono::seconds(5));
    return QString::fromUtf8(result.standardOutput);
}

// The history file's final texts, one per dictation.
QStringList storedTexts()
{
    QStringList texts;
    for (const QString& line :
        readText(TranscriptionHistoryStore::accountHistoryFile()).split(u'\n', Qt::SkipEmptyParts))
        texts.append(QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("final")).toString());
    return texts;
}

// The program's side of the window, laid out here: the same page at the same size.
struct Layout : HomePageLayout {
    using HomePageLayout::HomePageLayout;

    // The only row the query leaves.
    HistoryRowView* searchedRow(const QString& query) const
    {
        home->setSearching(true);
        home->setQuery(query);
        settle();
        const QList<HistoryRowView*> rows = home->rowViews();
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // The action bar, shown as when the pointer is on the row: a row without audio has copy, correct and
    // report, then the menu button.
    QPoint correctButton(HistoryRowView* row) const
    {
        home->rowHoverChanged(true, row->model().record);
        settle();
        const QList<QVIconButton*> icons = row->actionBar()->findChildren<QVIconButton*>(Qt::FindDirectChildrenOnly);
        return icons.size() == 3 ? centreIn(view.get(), icons.at(1)) : QPoint();
    }
};

class MainWindowHistoryOnDisplay : public ::testing::Test {
protected:
    void type(const XvfbSession& session, const QString& text)
    {
        ASSERT_TRUE(session.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text }));
    }
    void key(const XvfbSession& session, const QString& keys)
    {
        ASSERT_TRUE(session.xdotool({ QStringLiteral("key"), keys }));
    }
};

TEST_F(MainWindowHistoryOnDisplay, trayOpensTheHistoryWhichIsSearchedCopiedCorrectedAndDeleted)
{
    // A screen with room for the window's default size, as the page here is laid out at the window's.
    SignedInDesktop desktop({ .email = QStringLiteral("storico@example.com"),
        .screen = QSize(1280, 960),
        .tray = true,
        .programs = { QStringLiteral("xclip") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    const QString display = session.displayName();
    TrayHost& tray = desktop.tray();
    // A first name on record, so the page here and the program's show the same header.
    writeSetting(UserDefaults::standard(), SettingsKeys::accountFirstName, QStringLiteral("Storico"));
    writeHistory();
    ASSERT_EQ(storedTexts().size(), 50);

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
    RunningProgram& program = desktop.program();

    // The status icon's menu: its first entry opens the window.
    ASSERT_TRUE(tray.chooseFromMenu(1)) << tray.error().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("finestra principale: mostrata (sezione dictation)"));
    })) << mark.since().toStdString();
    std::optional<std::pair<QString, QRect>> found;
    ASSERT_TRUE(waitUntil([&] {
        found = findWindow(session, programWindows, [](const QRect& r) { return r.width() >= 900; });
        return found.has_value();
    })) << "the main window is not on the display";
    const QString window = found->first;
    // The window manager frames the window and the program fits the frame to the screen (the tray's panel takes
    // part of it): the page here is laid out at the size the window keeps.
    QSize settled;
    ASSERT_TRUE(waitUntil([&] {
        const auto now = windowRect(session, window);
        const bool same = now && now->size() == settled;
        settled = now ? now->size() : QSize();
        if (!same)
            pump(300);
        return same;
    }));

    Layout layout(settled);
    ASSERT_NE(layout.home, nullptr);
    ASSERT_EQ(layout.home->records().size(), 50u);

    // The magnifier opens the search with the focus in its field; a click on the only row left copies its text.
    auto* magnifier = layout.home->findChild<SymbolButton*>();
    ASSERT_NE(magnifier, nullptr);
    ASSERT_TRUE(clickIn(session, window, centreIn(layout.view.get(), magnifier)));
    type(session, QStringLiteral("latte"));
    HistoryRowView* row = layout.searchedRow(QStringLiteral("latte"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(clickIn(session, window, layout.leftOf(row)));
    EXPECT_TRUE(waitUntil([&] { return clipboardText(display) == copiedText; }))
        << clipboardText(display).toStdString();

    // Another search; the row corrected inline: the history and the learned corrections change.
    ASSERT_TRUE(clickIn(session, window, centreIn(layout.view.get(), layout.home->searchField())));
    key(session, QStringLiteral("ctrl+a"));
    type(session, QStringLiteral("Marko"));
    row = layout.searchedRow(QStringLiteral("Marko"));
    ASSERT_NE(row, nullptr);
    const QPoint correct = layout.correctButton(row);
    ASSERT_FALSE(correct.isNull());
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(layout.leftOf(row).x()), QString::number(layout.leftOf(row).y()) }));
    // The search's spring and the actions' fade settle before the click aims at a button.
    ASSERT_TRUE(waitUntil([&] { return layout.showsAsHere(display, window, row); }))
        << "the searched row with its actions is not drawn as laid out here";
    ASSERT_TRUE(clickIn(session, window, correct));
    // The click opens the editor with the focus in its text before the keys that follow are read.
    key(session, QStringLiteral("ctrl+a"));
    type(session, corrected);
    key(session, QStringLiteral("ctrl+Return"));
    EXPECT_TRUE(waitUntil([&] { return storedTexts().contains(corrected); })) << storedTexts().join(u'|').toStdString();
    EXPECT_FALSE(storedTexts().contains(misheard));
    const QString learned
        = QDir(userDataDirectory(UserDefaults::standard())).filePath(QStringLiteral("learned-corrections.json"));
    EXPECT_TRUE(waitUntil([&] { return readText(learned).contains(QStringLiteral("Marco")); }))
        << readText(learned).toStdString();

    // A row deleted from its menu: gone from the file, the others kept.
    ASSERT_TRUE(clickIn(session, window, centreIn(layout.view.get(), layout.home->searchField())));
    key(session, QStringLiteral("ctrl+a"));
    type(session, QStringLiteral("lavagnetta"));
    row = layout.searchedRow(QStringLiteral("lavagnetta"));
    ASSERT_NE(row, nullptr);
    const QPoint more = layout.menuButton(row);
    ASSERT_FALSE(more.isNull());
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(layout.leftOf(row).x()), QString::number(layout.leftOf(row).y()) }));
    // The menu is a window that was not shown before the click: on a slow machine the editor's panel of the
    // step before may still be closing, and it has a menu's size too.
    const QStringList shownBefore = QString::fromUtf8(
        session.xdotoolResult(QStringList { QStringLiteral("search"), QStringLiteral("--onlyvisible") } + programWindows)
            .standardOutput)
                                        .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(clickIn(session, window, more));
    // The menu's panel: the same items laid out here tell its size and where the last one lies.
    QList<QVActionMenuItem> items = layout.home->moreMenuItems(row->model().record, row->model().conditions);
    QVActionMenuView menu(
        items, [](const QVActionMenuItem&) {}, false, Scheduler::main());
    std::optional<std::pair<QString, QRect>> panel;
    ASSERT_TRUE(waitUntil([&] {
        panel
            = findWindow(session, programWindows, [&](const QRect& r) { return r.width() < 400 && r.height() > 100; });
        return panel.has_value() && !shownBefore.contains(panel->first);
    })) << "the row's menu did not open";
    const QPoint remove = menu.look().rows.back().rect.center().toPoint();
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), panel->first,
        QString::number(remove.x()), QString::number(remove.y()) }));
    ASSERT_TRUE(clickIn(session, panel->first, remove));
    EXPECT_TRUE(waitUntil([&] { return !storedTexts().contains(doomed); })) << storedTexts().join(u'|').toStdString();
    EXPECT_EQ(storedTexts().size(), 49);
    EXPECT_TRUE(storedTexts().contains(copiedText));

    program.stop();
    EXPECT_EQ(program.process.exitCode(), 0);
}

} // namespace
