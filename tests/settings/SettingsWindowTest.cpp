// The settings window offscreen: opening on page ids, the sidebar, the pages' controls and what they change.
#include "core/SettingsKeys.h"
#include "settings/AccountPage.h"
#include "settings/AdvancedPage.h"
#include "settings/AgentsGroup.h"
#include "settings/AppearancePage.h"
#include "settings/DataPrivacyPage.h"
#include "settings/GeneralPage.h"
#include "settings/LaunchAtLogin.h"
#include "settings/ModelsFolderMover.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsScenes.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsSheet.h"
#include "settings/SoundsPage.h"

#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/ShortcutRecording.h"
#include "onboarding/QVPickerRows.h"
#include "onboarding/showcase/AgenticModeAnimation.h"
#include "history/TranscriptionHistoryStore.h"
#include "history/TranscriptionRecord.h"
#include "platform/FallbackSecretStore.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/HeldPrompt.h"
#include "support/FakeSettingsRoles.h"
#include "support/LogLines.h"
#include "support/TextFit.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelToggle.h"
#include "uikit/QVToastCenter.h"
#include "uikit/WindowFit.h"
#include "support/PlantedDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sends the press and the release straight to this widget, with no window system and no search for
// a child under the point, so `at` is in the widget's own coordinates. Delivery is synchronous: a
// handler has run when this returns, though work it posted for later has not.
void click(QWidget* widget, QPointF at)
{
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        // The `buttons` argument describes the state after the event, as in Qt's own events: the
        // left button is held after the press and none after the release.
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Searches the whole tree below `root`, hidden widgets included. While a page redraws itself the
// former rows can still be found, so a caller that means what is shown has to filter with
// isVisibleTo.
template <class T> QList<T*> all(QWidget* root)
{
    return root->findChildren<T*>();
}

// Matches the title in the language now set, so the English titles passed by the cases rely on the
// fixture. Null stands for "no such row", which several cases expect.
QVPanelToggle* toggleTitled(QWidget* root, const QString& title)
{
    for (auto* row : all<QVPanelToggle>(root))
        if (row->title() == title)
            return row;
    return nullptr;
}

bool hasRowTitled(QWidget* root, const QString& title)
{
    for (auto* row : all<QVPanelRow>(root))
        if (row->title() == title)
            return true;
    return false;
}

// The language is shared by the whole process, so it is set to English before a case and put back
// to Italian after it. The members are built before SetUp runs: host and session exist before the
// switch, and pages made in a case's body come after it.
struct English : ::testing::Test {
    void SetUp() override { setAppLanguage(QStringLiteral("en")); }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }

    // The window's own roles, as its owner gives them, and an account session of the case's own.
    SettingsHost host { UserDefaults::standard(), Scheduler::main() };
    AuthSession accountSession { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
};

using SettingsWindow = English;

TEST_F(SettingsWindow, OpensOnPageIdsKeepsItsPlaceAndIsMadeOnce)
{
    // One controller goes through the table below in order, and each row starts from the page the
    // former one left. The row without an id expects "dictation" because "vibe" was opened just
    // before it; moving rows changes what they test.
    SettingsNavigator navigator;
    SettingsWindowController controller(navigator, accountSession, host);
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenvale Settings"));
    // 940 wide where the screen has room, else as wide as it has.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected width comes from the same helper the window's minimum is reckoned with, not
    // from a bare 940, so the check also holds on a small offscreen screen. It is a lower bound: a
    // wider window passes.
    EXPECT_GE(window->width(),
        WindowFit::minimumWithin(QSize(940, 640), screen, WindowFit::assumedDecorations(window)).width());
    EXPECT_EQ(controller.view()->shownPage(), QStringLiteral("general"));

    // Page and marked row are kept apart because they can differ. "advanced" opens its page with
    // no sidebar row selected; "billing" and "dev" both end on "general", yet the first marks that
    // row and the second marks none.
    const struct {
        std::optional<QString> tab;
        const char* page;
        std::optional<QString> marked;
    } rows[] = {
        { QStringLiteral("system"), "general", QStringLiteral("general") },
        { QStringLiteral("vibe"), "dictation", QStringLiteral("dictation") },
        { std::nullopt, "dictation", QStringLiteral("dictation") }, // no id keeps the page
        { QStringLiteral("advanced"), "advanced", std::nullopt },
        { QStringLiteral("billing"), "general", QStringLiteral("general") },
        { QStringLiteral("dev"), "general", std::nullopt },
        { QStringLiteral("mcp"), "mcp", QStringLiteral("mcp") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab.value_or(QStringLiteral("<none>")).toStdString());
        controller.show(row.tab);
        // The same pointer on each round shows that showing again reuses the window instead of
        // making another.
        EXPECT_EQ(controller.window(), window);
        EXPECT_EQ(controller.view()->shownPage(), QString::fromUtf8(row.page));
        EXPECT_EQ(controller.view()->sidebar()->selected(), row.marked);
    }
    EXPECT_EQ(navigator.tab(), QStringLiteral("mcp"));
    // Signed out and not an administrator: nine rows.
    EXPECT_EQ(controller.view()->sidebar()->rowIds().size(), 9);

    // A language change re-titles the window, also while it is hidden.
    window->hide();
    setAppLanguage(QStringLiteral("it"));
    // The new title may arrive through the event loop, hence the wait. The comparison is repeated
    // afterwards because the result of waitFor is not checked: on a timeout the failure then
    // prints the title found.
    waitFor([&] { return window->windowTitle() == QStringLiteral("Impostazioni Quenvale"); }, 2000);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Impostazioni Quenvale"));
}

TEST_F(SettingsWindow, ClickingARowStoresItsIdAndShowsThePage)
{
    SettingsNavigator navigator;
    // The place is set before the view is built, so the view opens elsewhere and the click has to
    // move it to the sounds page.
    navigator.setTab(QStringLiteral("vibe"));
    SettingsView view(navigator, accountSession, host);
    view.resize(940, 640);
    view.show();
    auto* sidebar = view.sidebar();
    // The row's place is asked of the sidebar, so the case does not depend on row heights or on
    // the order of the rows.
    click(sidebar, sidebar->rowRect(QStringLiteral("sounds")).center());
    EXPECT_EQ(navigator.tab(), QStringLiteral("sounds"));
    EXPECT_EQ(view.shownPage(), QStringLiteral("sounds"));
    // The id alone would not show that the right widget was built for it, so the page's type is
    // checked as well.
    EXPECT_TRUE(qobject_cast<SoundsPage*>(view.page()));
}

TEST_F(SettingsWindow, ChoosingTheDeveloperPageGrowsTheWindow)
{
    SettingsNavigator navigator;
    SettingsWindowController controller(navigator, accountSession, host);
    controller.show();
    // Taken after the window is shown, so growth is measured from the size really on screen and
    // not from one asked for earlier.
    const QRect before = controller.window()->geometry();
    controller.show(QStringLiteral("dev"));
    const QRect after = controller.window()->geometry();
    EXPECT_GE(after.width(), before.width());
    EXPECT_GE(after.height(), before.height());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the screen, but never below the window's minimum of 940 x 640 (where the screen has room for it).
    const QSize minimum
        = WindowFit::minimumWithin(QSize(940, 640), screen, WindowFit::assumedDecorations(controller.window()));
    // The target is 1280 or the screen less 40, whichever is smaller, and the minimum wins over
    // both. On a screen with 1920 x 1080 free that gives min(1880, 1280) = 1280 wide and min(1040,
    // 840) = 840 high. With 900 free in width, min(860, 1280) = 860, which the minimum raises if
    // it is larger.
    EXPECT_EQ(after.width(), std::max(minimum.width(), std::min(screen.width() - 40, 1280)));
    EXPECT_EQ(after.height(), std::max(minimum.height(), std::min(screen.height() - 40, 840)));
    controller.show(QStringLiteral("general")); // never made smaller again
    EXPECT_EQ(controller.window()->geometry().size(), after.size());
}

TEST_F(SettingsWindow, TheFirstPaintOfEachPageIsReported)
{
    SettingsNavigator navigator;
    SettingsWindowController controller(navigator, accountSession, host);
    QStringList painted;
    // Connected before the first show, so the first page's paint cannot pass unheard. Painting
    // happens in the event loop, which is why both pages are waited for; ids stay in the list, so
    // `contains` does not depend on what was painted in between.
    QObject::connect(
        &controller, &SettingsWindowController::pageFirstPainted, [&](const QString& id) { painted.append(id); });
    controller.show(QStringLiteral("appearance"));
    ASSERT_TRUE(waitFor([&] { return painted.contains(QStringLiteral("appearance")); }));
    controller.show(QStringLiteral("privacy"));
    ASSERT_TRUE(waitFor([&] { return painted.contains(QStringLiteral("privacy")); }));
}

// The recorder: a click starts, a key press reports once in the stored forms, Escape only stops.
// The recorder's prompt and label show whole in every language ("Appuyez sur une touche…" is longer than the
// recorder's usual width), and it keeps its width when recording starts.
TEST_F(SettingsWindow, TheRecordersPromptAndLabelFitInEveryLanguage)
{
    for (const QString& code : supportedLanguageCodes()) {
        SCOPED_TRACE(code.toStdString());
        setAppLanguage(code);
        // A long label with four modifiers and a long key name tests the idle state with a wide
        // text, while the prompt's length changes with the language.
        ShortcutRecorder recorder(InputMonitor::makeNull(), QStringLiteral("Ctrl+Alt+Shift+Super+Page Down"), true, false, {});
        recorder.show();
        // Read after show and before recording, so the later comparison tells whether starting a
        // recording resizes the control. The idle width must therefore already have room for the
        // prompt.
        const int idle = recorder.width();
        EXPECT_TRUE(TextFit::check(&recorder).isEmpty()) << TextFit::describe(TextFit::check(&recorder)).toStdString();
        recorder.setRecording(true);
        ASSERT_TRUE(recorder.isRecording());
        EXPECT_EQ(recorder.width(), idle);
        EXPECT_TRUE(TextFit::check(&recorder).isEmpty()) << TextFit::describe(TextFit::check(&recorder)).toStdString();
        recorder.setRecording(false);
    }
}

TEST_F(SettingsWindow, RecorderReportsOneKeyPressInTheStoredForms)
{
    // A list rather than the last value: a second report for the same press would show in its
    // size.
    QList<std::tuple<int, quint64, QString>> recorded;
    ShortcutRecorder recorder(InputMonitor::makeNull(), QStringLiteral("Press…"), true, false, [&](int code, quint64 flags, const QString& label) {
            recorded.append({ code, flags, label });
        });
    recorder.show();
    EXPECT_EQ(recorder.shownText(), QStringLiteral("Press…"));
    // The click starts the recording and takes effect at once, so the state can be read on the
    // next line without running events.
    click(&recorder, QPointF(10, 10));
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.shownText(), QStringLiteral("Press a key…"));

    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&recorder, &shift);
    EXPECT_TRUE(recorder.isRecording()); // a modifier alone records nothing

    // Qt sends ShortcutOverride before it looks for a matching menu shortcut. A widget that
    // accepts it gets the key as an ordinary press; if the recorder did not, Super+Q could trigger
    // an action instead of being recorded.
    QKeyEvent overrideQ(QEvent::ShortcutOverride, Qt::Key_Q, Qt::MetaModifier);
    QApplication::sendEvent(&recorder, &overrideQ);
    EXPECT_TRUE(overrideQ.isAccepted()); // Super+Q reaches the recorder, not the menus

    QKeyEvent controlAltK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&recorder, &controlAltK);
    ASSERT_EQ(recorded.size(), 1);
    // What is reported is not Qt's own numbering: Qt::Key_K comes out as 40, Control and Alt as
    // flagControl and flagOption, and the label is spelled out from the same press. These are the
    // forms the settings keep.
    EXPECT_EQ(recorded[0], std::make_tuple(40, KeyTable::flagControl | KeyTable::flagOption, QStringLiteral("Ctrl+Alt+K")));
    EXPECT_FALSE(recorder.isRecording());

    // Records a second time on the same recorder. The size staying at 1 afterwards shows that
    // Escape reported nothing and left the earlier result alone.
    click(&recorder, QPointF(10, 10));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&recorder, &escape);
    EXPECT_EQ(recorded.size(), 1);
    EXPECT_FALSE(recorder.isRecording());
}

// The sheet end to end: the pencil, a refused key with its message, then a recorded one that asks for
// registration and brings the chips back.
TEST_F(SettingsWindow, ShortcutsSheetRecordsThroughItsRecorder)
{
    int posts = 0;
    bool closed = false;
    ShortcutsSheet sheet(
        UserDefaults::standard(), Scheduler::main(), InputMonitor::makeNull(), [&] { closed = true; },
        [&] { ++posts; });
    sheet.show();
    // The model is driven directly here, so the sheet has to be told by refresh() before its
    // recorder can be asked for.
    sheet.model().toggleEditing();
    sheet.refresh();
    auto* recorder = qobject_cast<ShortcutRecorder*>(sheet.recorder());
    ASSERT_TRUE(recorder);
    recorder->setRecording(true);
    // The same key is tried twice: with Shift alone it is refused and nothing is posted; with
    // Control added, further down, it is accepted and posted once.
    recorder->handlePress(40, KeyTable::flagShift);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet.model().rejected());
    EXPECT_EQ(posts, 0);
    // Asked for again because the sheet may have rebuilt its content while the events ran. The
    // earlier pointer must not be used past that point.
    recorder = qobject_cast<ShortcutRecorder*>(sheet.recorder());
    ASSERT_TRUE(recorder);
    recorder->setRecording(true);
    recorder->handlePress(40, KeyTable::flagControl | KeyTable::flagShift);
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 1);
    // No recorder is left after an accepted key: the sheet has gone back to its chips. The stored
    // label below shows that the choice reached the settings and not just the screen.
    EXPECT_FALSE(sheet.recorder());
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::hotkeyCustomLabel.name()), QStringLiteral("Ctrl+Shift+K"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&sheet, &escape);
    EXPECT_TRUE(closed);
}

// The pencil starts a recording; the dictation shortcut is not live while it records; a refused key stops the
// recorder, which shows its label until a click records anew.
TEST_F(SettingsWindow, ARefusedKeyStopsTheRecorderAndRecordingSuspendsTheDictationShortcut)
{
    ShortcutsSheet sheet(
        UserDefaults::standard(), Scheduler::main(), InputMonitor::makeNull(), [] {}, [] {});
    sheet.show();
    QWidget* pencil = nullptr;
    // The pencil is known by its tooltip, so this depends on English being set; a changed text
    // makes the assertion below fail rather than click something else.
    for (QWidget* w : sheet.findChildren<QWidget*>())
        if (w->toolTip() == QStringLiteral("Record a new combination"))
            pencil = w;
    ASSERT_TRUE(pencil);
    QTest::mouseClick(pencil, Qt::LeftButton, {}, pencil->rect().center());
    // The click's effects may be posted for later, so events run before the recorder is looked
    // for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto* recorder = qobject_cast<ShortcutRecorder*>(sheet.recorder());
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(ShortcutRecording::active());

    recorder->handlePress(40, 0); // K alone: refused
    QCoreApplication::processEvents();
    // processEvents alone does not carry out a deleteLater made outside a running event loop, so
    // deferred deletions are sent by hand. A replaced recorder is then really gone, with its
    // destructor run, before the new one and the shared recording flag are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet.model().rejected());
    recorder = qobject_cast<ShortcutRecorder*>(sheet.recorder());
    ASSERT_TRUE(recorder);
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder->isRecording());
    // With the recording stopped the control shows its label again, not the prompt to press a key.
    EXPECT_EQ(recorder->shownText(), recorder->currentLabel());
    EXPECT_FALSE(ShortcutRecording::active());
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(ShortcutRecording::active());
    // A recording is still running here. The recorder is deleted by hand so that its end falls
    // before the check; a deleted QObject leaves its parent, so the sheet does not delete it
    // again. The check follows both steps and does not tell which of them cleared the flag.
    sheet.close();
    delete recorder;
    EXPECT_FALSE(ShortcutRecording::active());
}

TEST_F(SettingsWindow, LaunchAtLoginSwitchWritesAndRemovesTheAutostartEntry)
{
    GeneralPage page(host);
    auto* toggle = page.launchAtLoginRow()->toggle();
    EXPECT_FALSE(toggle->isOn());
    // Setting the switch acts as the user's click does and works on the file at once: no wait is
    // needed before looking for it.
    toggle->setOn(true);
    EXPECT_TRUE(QFileInfo::exists(LaunchAtLogin::autostartFile()));
    toggle->setOn(false);
    EXPECT_FALSE(QFileInfo::exists(LaunchAtLogin::autostartFile()));
    // A refusal is logged and the switch shows what is on disk.
    const QString folder = QFileInfo(LaunchAtLogin::autostartFile()).absolutePath();
    // The folder gives way to a plain file of the same name, so nothing can be created beneath it.
    // This makes the write fail whatever the user's rights are, which a read-only folder would not
    // do for root.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Marks the log's place before the attempt, so a line left by an earlier step cannot satisfy
    // the check.
    const LogMark mark;
    toggle->setOn(true);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("launch-at-login errore: ")));
    // Frees the path again; with the plain file left there, later attempts to create the entry
    // would fail too.
    QFile::remove(folder);
}

TEST_F(SettingsWindow, AppearanceRowsFollowTheHome)
{
    auto& defaults = UserDefaults::standard();
    {
        // The first page lives in a block of its own and is gone before the setting changes, so
        // the second is built from the new value instead of being redrawn from the old.
        AppearancePage page(host);
        EXPECT_TRUE(toggleTitled(&page, QStringLiteral("Show Quenvale Bar at all times")));
        EXPECT_TRUE(hasRowTitled(&page, QStringLiteral("Bar style")));
        EXPECT_TRUE(hasRowTitled(&page, QStringLiteral("Position")));
    }
    writeSetting(defaults, SettingsKeys::uiHome, QStringLiteral("notch"));
    AppearancePage page(host);
    EXPECT_FALSE(toggleTitled(&page, QStringLiteral("Show Quenvale Bar at all times")));
    EXPECT_FALSE(hasRowTitled(&page, QStringLiteral("Bar style")));
    EXPECT_FALSE(hasRowTitled(&page, QStringLiteral("Size")));
    EXPECT_TRUE(toggleTitled(&page, QStringLiteral("Cursor wave")));
    EXPECT_TRUE(toggleTitled(&page, QStringLiteral("Writing animation")));
    // Drawing the page wrote nothing.
    EXPECT_EQ(defaults.keys(), QStringList({ SettingsKeys::appLanguage.name(), SettingsKeys::uiHome.name() }));
}

// The home and theme pictures write their keys: a new home redraws the page without the bar's rows, a
// swatch writes its colour, the theme is applied by the host once written, and a choice already made
// writes nothing.
TEST_F(SettingsWindow, AppearancePicturesWriteTheirKeys)
{
    // Keeps each announced scheme in order, so the checks see both an announcement too many and a
    // wrong value.
    QList<bool> applied;
    QObject::connect(&host, &SettingsHost::appearanceChanged, [&](bool dark) { applied.append(dark); });
    auto& defaults = UserDefaults::standard();
    AppearancePage page(host);
    auto* home = page.findChild<QVHomeSelectorRow*>();
    auto* theme = page.findChild<QVThemeSelectorRow*>();
    ASSERT_TRUE(home && theme);
    // Nothing is stored yet, so the bar and the light theme are selected as defaults. Clicking
    // them must leave the keys absent: reading the values would not show it, since a stored
    // default reads the same as a missing one.
    EXPECT_TRUE(home->barTile()->selected());
    EXPECT_TRUE(theme->lightTile()->selected());
    home->barTile()->click();
    theme->lightTile()->click();
    EXPECT_FALSE(defaults.contains(SettingsKeys::uiHome.name()));
    EXPECT_FALSE(defaults.contains(SettingsKeys::darkMode.name()));
    EXPECT_TRUE(applied.isEmpty());

    home->swatches()[1]->click();
    EXPECT_EQ(defaults.stringValue(SettingsKeys::restingBarColor.name()), QStringLiteral("#78A0C8"));
    EXPECT_TRUE(home->swatchSelected(1));
    theme->darkTile()->click();
    EXPECT_TRUE(defaults.boolValue(SettingsKeys::darkMode.name()));
    EXPECT_EQ(applied, QList<bool>({ true }));

    // The page is drawn afresh a turn later; the former one is hidden until it goes.
    const auto shown = [&page]() -> QVHomeSelectorRow* {
        // During a redraw the former row and the new one are both children of the page.
        // isVisibleTo asks whether a row would be visible if the page were, so it works although
        // the page itself is not shown in this case.
        for (auto* row : all<QVHomeSelectorRow>(&page))
            if (row->isVisibleTo(&page))
                return row;
        return nullptr;
    };
    // `home` serves as an address to compare with from here on and is not used otherwise, as the
    // row may already be deleted. shown() is tested first because there can be a moment with no
    // visible row.
    ASSERT_TRUE(waitFor([&] { return shown() && shown() != home; }, 2000));
    shown()->notchTile()->click();
    EXPECT_EQ(defaults.stringValue(SettingsKeys::uiHome.name()), QStringLiteral("notch"));
    // Still the row just clicked: the redraw waits for the event loop, which has not run since the
    // click.
    const QVHomeSelectorRow* before = shown();
    ASSERT_TRUE(waitFor([&] { return shown() && shown() != before; }, 2000));
    EXPECT_TRUE(shown()->notchTile()->selected());
    // The new row was never clicked, so its selected swatch comes from the stored colour.
    EXPECT_TRUE(shown()->swatchSelected(1));
    // Rows of the former page may still be in the tree under the title "Position", so a row counts
    // as a failure when it both has that title and is visible.
    for (auto* row : all<QVPanelRow>(&page))
        EXPECT_FALSE(row->isVisibleTo(&page) && row->title() == QStringLiteral("Position"));
}

TEST_F(SettingsWindow, SoundSwitchesStoreThenPlayTheirPreview)
{
    // This notices role keeps the names of the previews asked for, so the case can compare them.
    // The host is built anew because roles are given at construction.
    auto notices = std::make_shared<RecordingSettingsNotices>();
    SettingsHost recording(UserDefaults::standard(), Scheduler::main(), { .notices = notices });
    // Written before the page is built, since the page decides then whether to include the row for
    // agent sounds.
    writeSetting(UserDefaults::standard(), SettingsKeys::agentBridge, false);
    SoundsPage page(recording);
    EXPECT_FALSE(toggleTitled(&page, QStringLiteral("Agent sounds")));
    auto* row = toggleTitled(&page, QStringLiteral("Dictation sounds"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->toggle()->isOn());
    row->toggle()->setOn(false);
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::soundsEnabled.name()));
    // The preview's name carries the new state, "off", and the list holds exactly one entry: one
    // change of the switch asks for one preview.
    EXPECT_EQ(notices->played, QStringList { QStringLiteral("anteprima-dictationSounds-off") });
}

// A model in the current models folder, and the engines' stops counted.
struct ModelsMove : English {
    int stops = 0;
    QTemporaryDir target;
    const QString modelName = QStringLiteral("ggml-small.bin");

    // Worked out from the current setting on each call, so after a successful move it points into
    // the new folder. A case that needs the former place has to keep the path beforehand.
    QString oldModel() const { return QDir(modelsDirectory(UserDefaults::standard())).filePath(modelName); }
    void writeModel(const QByteArray& bytes)
    {
        // Each call adds one more connection, so a case calls this once; a second call would count
        // every stop twice. A failed assertion in here leaves this helper and not the case that
        // called it.
        QObject::connect(&host, &SettingsHost::localEnginesStopRequested, [this] { ++stops; });
        QDir().mkpath(modelsDirectory(UserDefaults::standard()));
        QFile file(oldModel());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Moves into the folder and waits for the outcome.
    bool move(AdvancedPage& page, const QString& folder)
    {
        std::optional<bool> outcome;
        // Connected before the move starts, so the outcome cannot be missed.
        const auto connection
            = QObject::connect(&host.modelsMover(), &ModelsFolderMover::finished, [&](bool ok) { outcome = ok; });
        // Returns while the copy is still under way: the status text and the untouched setting are
        // both read in that gap, before any event has run.
        page.moveModelsTo(folder);
        EXPECT_TRUE(page.statusText().startsWith(QStringLiteral("Moving the models…")));
        EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::modelsDir.name())); // not before the files arrived
        waitFor([&] { return outcome.has_value(); }, 10000);
        // The handler writes to a local variable by reference, so it must be gone before this
        // function returns; a later move would otherwise write to a dead variable.
        QObject::disconnect(connection);
        // No outcome within ten seconds reads as a failed move.
        return outcome.value_or(false);
    }
    void TearDown() override
    {
        // After a success this removes the file in the temporary folder, after a failure the one
        // in the original folder, which `target` would not clean up.
        QFile::remove(oldModel());
        English::TearDown();
    }
};

// The models folder moves with its model; the setting changes and the servers stop only afterwards.
TEST_F(ModelsMove, FolderMovesOffTheMainThreadThenSwitches)
{
    // Two mebibytes, 2,097,152 equal bytes, compared in full after the move, so a truncated copy
    // shows.
    const QByteArray model(2 * 1024 * 1024, 'm');
    writeModel(model);
    // Kept before the move because oldModel() follows the setting and would name the new file
    // afterwards.
    const QString oldModelPath = oldModel();
    const QString newFolder = target.filePath(QStringLiteral("models"));
    AdvancedPage page(host);
    ASSERT_TRUE(move(page, newFolder));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::modelsDir.name()), newFolder);
    EXPECT_EQ(page.shownPath(), newFolder);
    EXPECT_EQ(stops, 1);
    QFile moved(QDir(newFolder).filePath(modelName));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), model);
    EXPECT_FALSE(QFileInfo::exists(oldModelPath));
}

TEST_F(ModelsMove, AFailedMoveKeepsTheSettingAndSaysSo)
{
    writeModel("model");
    const QString oldModelPath = oldModel();
    // A plain file where the new folder's parent should be.
    const QString blocker = target.filePath(QStringLiteral("blocker"));
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    AdvancedPage page(host);
    // "blocker" is a plain file, so the folder "blocker/models" cannot be created. The helper's
    // own checks run here too: the move starts normally and fails later.
    EXPECT_FALSE(move(page, QDir(blocker).filePath(QStringLiteral("models"))));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::modelsDir.name()));
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(page.statusText().startsWith(QStringLiteral("Couldn't move the models")))
        << page.statusText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(oldModelPath));
}

TEST_F(SettingsWindow, ClearingTheHistoryRemovesItAndItsAudio)
{
    // The page and the case share one history store, on the account's own file. The reference
    // below stays valid because this pointer and the host's copy hold the store for the whole
    // case.
    auto privacyData = std::make_shared<ScriptedPrivacyData>();
    privacyData->history = std::make_shared<TranscriptionHistoryStore>(TranscriptionHistoryStore::accountHistoryFile());
    TranscriptionHistoryStore& store = *privacyData->history;
    SettingsHost clearing(UserDefaults::standard(), Scheduler::main(), { .privacyData = privacyData });
    store.append(
        TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), QStringLiteral("uno"), QStringLiteral("Uno.")));
    const QString audio = QDir(userDataDirectory(UserDefaults::standard())).filePath(QStringLiteral("audio"));
    QDir().mkpath(audio);
    QFile clip(QDir(audio).filePath(QStringLiteral("a.m4a")));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    // Makes sure there is something to clear; without it the check that the file is gone would
    // pass even if nothing had been written.
    ASSERT_TRUE(QFileInfo::exists(store.fileURL()));
    DataPrivacyPage page(clearing);
    bool settled = false;
    // Clearing finishes later, so the signal is connected first and waited for. Files are looked
    // at only after it.
    QObject::connect(&page, &DataPrivacyPage::settled, [&] { settled = true; });
    page.clearLocalHistory();
    ASSERT_TRUE(waitFor([&] { return settled; }, 10000));
    EXPECT_TRUE(page.historyStatus().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(store.fileURL()));
    // The folder itself must go, not just the clip in it.
    EXPECT_FALSE(QFileInfo::exists(audio));
}

TEST_F(SettingsWindow, PrivateModeDisablesTheReviewSwitch)
{
    DataPrivacyPage page(host);
    page.setSessionSync(true);
    EXPECT_TRUE(page.sessionSync());
    page.setPrivacyMode(QStringLiteral("private"));
    EXPECT_FALSE(page.sessionSync());
    // A second page starts from the stored settings, so it shows that Private mode was saved and
    // not merely held by the first one.
    DataPrivacyPage again(host);
    ASSERT_TRUE(again.reviewRow());
    EXPECT_FALSE(again.reviewRow()->isEnabled());
    EXPECT_FALSE(again.reviewRow()->toggle()->isOn());
    EXPECT_TRUE(again.reviewRow()->caption().contains(QStringLiteral("in Private mode no dictation is sent")));
}

// "Done" only after the queue was emptied; an export that cannot be made is reported.
TEST_F(SettingsWindow, SendNowAndExportReportFailures)
{
    auto dialogs = std::make_shared<ScriptedSettingsDialogs>();
    auto data = std::make_shared<ScriptedPrivacyData>();
    SettingsHost withoutImprint(
        UserDefaults::standard(), Scheduler::main(), { .dialogs = dialogs, .privacyData = data });
    DataPrivacyPage page(withoutImprint);
    bool settled = false;
    QObject::connect(&page, &DataPrivacyPage::settled, [&] { settled = true; });
    page.sendPendingNow();
    ASSERT_TRUE(waitFor([&] { return settled; }, 10000));
    // Nothing queued and nothing to send: the queue is empty, so the send is done.
    EXPECT_EQ(data->sends, 1);
    EXPECT_EQ(page.sendStatus(), QStringLiteral("Done"));

    QTemporaryDir folder;
    // The dialog answers with a usable path, so a missing choice of file cannot be the reason the
    // export stops. The folder staying empty shows that no partial file is left.
    dialogs->savePath = [&](const QString& name) { return folder.filePath(name); };
    page.exportVoiceImprint();
    EXPECT_EQ(page.exportStatus(), QStringLiteral("Export isn't available in this version"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(SettingsWindow, AgentsSwitchShowsWhatIsOnDisk)
{
    QTemporaryDir root;
    // Both places lie under the temporary root, so the files written and deleted here are not
    // those of the user running the tests.
    const AgentHookSwitch::Locations locations { root.filePath(QStringLiteral("home")),
        root.filePath(QStringLiteral("hooks")) };
    int refreshes = 0;
    AgentsGroup group(nullptr, UserDefaults::standard(), Scheduler::main(), locations);
    QObject::connect(&group, &AgentsGroup::hooksChanged, [&] { ++refreshes; });
    EXPECT_FALSE(group.hooksInstalled());
    group.toggleRow()->toggle()->setOn(true);
    EXPECT_TRUE(group.hooksInstalled());
    EXPECT_TRUE(QFileInfo::exists(locations.claudeSettings()));
    EXPECT_EQ(refreshes, 1);
    // Removed by hand while the program was elsewhere: the next activation shows it.
    QFile::remove(locations.codexHooks());
    // One of the files is missing while the other is untouched, and that is enough for the switch
    // to show off: it stands for the complete set on disk, not for its own last click.
    group.recheck();
    EXPECT_FALSE(group.toggleRow()->toggle()->isOn());
}

// The MCP page in the window's smallest size: its column is as wide as the page, so the agents group's
// explainer and switch lie inside it and nothing hides under the scroll bar.
TEST_F(SettingsWindow, TheMcpPageFitsItsAgentsGroupInTheSmallestWindow)
{
    // With the key removed the default applies, and the agents group is expected under it; a value
    // left by another case could take the group off the page.
    removeSetting(UserDefaults::standard(), SettingsKeys::agentBridge);
    SettingsNavigator navigator;
    navigator.setTab(SettingsPageIds::mcp);
    SettingsView view(navigator, accountSession, host);
    view.resize(940, 640);
    view.show();
    auto* page = view.findChild<QVPanelPage*>();
    auto* group = view.findChild<AgentsGroup*>();
    ASSERT_TRUE(page && group) << "agent mode is on: the page holds the agents group";
    // Widths are not settled until the layout has run. The result of the wait is not checked, as
    // the comparisons below would report a wrong width themselves.
    waitFor([&] { return page->widget()->width() > 0 && page->viewport()->width() > 0; }, 2000);
    QCoreApplication::processEvents();
    EXPECT_LE(page->widget()->width(), page->viewport()->width());
    const QWidget* row = group->toggleRow();
    const QRect inViewport(row->mapTo(page->viewport(), QPoint(0, 0)), row->size());
    // right() is the last pixel inside the row, so in a viewport 700 wide it may be 699 at most.
    // The explainer's check further down maps the point just past its last pixel and so compares
    // with the full width.
    EXPECT_LE(inViewport.right(), page->viewport()->width() - 1);
    auto* explainer = group->findChild<AgenticModeAnimation*>();
    ASSERT_TRUE(explainer);
    EXPECT_LT(explainer->width(), 640);
    // A narrower explainer needs more height; this confirms it received what its own width asks
    // for and is not cut at the bottom.
    EXPECT_GE(explainer->height(), explainer->heightForWidth(explainer->width()));
    EXPECT_LE(explainer->mapTo(page->viewport(), QPoint(explainer->width(), 0)).x(), page->viewport()->width());
}

// A profile save answered after another account signed in is not shown on this account's page.
TEST_F(SettingsWindow, AProfileReplyForAnotherAccountIsDropped)
{
    // Both flags are shared with the thread that runs the request, hence atomic: `asked` says the
    // request has begun, `release` lets it answer.
    std::atomic<bool> release = false;
    std::atomic<bool> asked = false;
    auto account = std::make_shared<ScriptedSettingsAccount>();
    account->update = [&](const QString& name, const QString& token) {
        // The planted first name has spaces around it, " Marta ", and is expected trimmed and
        // joined to the last name by one space.
        EXPECT_EQ(name, QStringLiteral("Marta Neri"));
        EXPECT_EQ(token, QStringLiteral("token-1"));
        asked = true;
        // Holds the reply back until the other account is in place. The case waits on its own
        // thread meanwhile, so the request must run elsewhere or this would never end.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    auto& defaults = UserDefaults::standard();
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("1"));
    // The scope is worked out from the user id written just before, so the names are filed under
    // account 1. With the order reversed they would land under another scope and the save would
    // not find them.
    plantStoredValue(defaults, QStringLiteral("accountFirstName.") + currentAccountScope(UserDefaults::standard()),
        QStringLiteral(" Marta "));
    plantStoredValue(defaults, QStringLiteral("accountLastName.") + currentAccountScope(UserDefaults::standard()),
        QStringLiteral("Neri"));
    ASSERT_TRUE(saveAuthToken(QStringLiteral("token-1")));
    SettingsHost scripted(UserDefaults::standard(), Scheduler::main(), { .account = account });
    AccountPage page(scripted, accountSession);
    page.save();
    // The account may change only once the request has started; an earlier change would make this
    // an ordinary save for account 2.
    ASSERT_TRUE(waitFor([&] { return bool(asked); }, 10000));
    // Another account signs in while the request runs.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("2"));
    const LogMark mark;
    release = true;
    // A dropped reply changes nothing on the page, so the log line is the sign that it arrived.
    // Without this wait the empty status would pass before any reply had come.
    ASSERT_TRUE(waitFor(
        [&] { return mark.since().contains(QStringLiteral("risposta di un altro account ignorata (profilo)")); },
        10000));
    EXPECT_TRUE(page.saveStatusText().isEmpty());
    // Takes the token away so that later cases do not start signed in.
    deleteAuthToken();
}

TEST_F(SettingsWindow, SaveWithoutSigningInStoresNothing)
{
    // Starts from a state known to hold no token, whatever ran before. The save then ends at once
    // with its message, so nothing is waited for.
    deleteAuthToken();
    AccountPage page(host, accountSession);
    page.save();
    EXPECT_EQ(page.saveStatusText(), QStringLiteral("Sign in to save"));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::accountFirstName.name()));
}

// Every scene of the settings window renders in both schemes.
TEST_F(SettingsWindow, ScenesRenderInBothSchemes)
{
    QTemporaryDir folder;
    const auto scenes = SettingsScenes::scenes(UserDefaults::standard(), Scheduler::main(), accountSession, nullptr);
    const int written = UIShots::renderScenes(scenes, folder.path());
    // One picture for each scheme: five scenes must give ten files. The loop below then opens them
    // by name, since a count alone would not show that they can be read.
    EXPECT_EQ(written, scenes.size() * 2);
    for (const auto& scene : scenes)
        for (const char* scheme : { "light", "dark" }) {
            const QImage image(
                folder.filePath(scene.name() + QStringLiteral("-") + QString::fromUtf8(scheme) + QStringLiteral(".png")));
            EXPECT_FALSE(image.isNull()) << scene.name().toStdString() << " " << scheme;
        }
}

} // namespace

namespace {

// No page states what is untrue of this build: no Mac, no promise of "100% local", no notch on a Linux
// screen, no sync that this build cannot run.
TEST_F(SettingsWindow, PagesSayOnlyWhatHoldsHere)
{
    for (const char* language : { "it", "en" }) {
        // Set before the pages are made, as each takes its texts while it is built.
        setAppLanguage(QString::fromUtf8(language));
        for (const QString& id : SettingsPageIds::knownIds()) {
            SCOPED_TRACE((id + QLatin1Char(' ') + QString::fromUtf8(language)).toStdString());
            // The page is made without a parent, so it is owned here and freed before the next
            // one.
            std::unique_ptr<QWidget> page(SettingsView::makePage(id, accountSession, host));
            for (const KitText* text : page->findChildren<KitText*>()) {
                const QString shown = text->text();
                EXPECT_FALSE(shown.contains(QStringLiteral(" Mac"))) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QStringLiteral("100%"))) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QStringLiteral("notch"))) << shown.toStdString();
            }
        }
    }
    // Without an audios syncer the sync row says so instead of promising uploads.
    DataPrivacyPage privacy(host);
    // English titles can be used here because "en" comes last in the loop above; changing that
    // order would leave the language Italian.
    EXPECT_TRUE(hasRowTitled(&privacy, QStringLiteral("Sync audios with your iPhone")));
    bool saysUnavailable = false;
    for (const auto* row : all<QVPanelRow>(&privacy))
        saysUnavailable = saysUnavailable
            || row->caption() == QStringLiteral("Not available in this version: nothing is uploaded.");
    EXPECT_TRUE(saysUnavailable);
}

} // namespace

namespace {
// A locked keyring whose unlock prompt stays open until the test answers it: dismissed, so the keyring
// refuses what it was asked.
class HeldPromptStore final : public SecretStore {
public:
    bool isAvailable() const override { return true; }
    QString describe() const override { return QStringLiteral("held prompt"); }
    bool needsUnlock(const QString&, const QString&, bool) override { return true; }
    // Blocks the calling thread until dismiss() is called, so it must not run on the thread that
    // will do the dismissing. The answer is a failure with its reason, not "nothing found".
    ReadResult read(const QString&, const QString&) override
    {
        waitForAnswer();
        return { ReadStatus::failed, {}, QStringLiteral("dismissed") };
    }
    // Returns at once with a failure: a read that may not ask the user never waits for the prompt.
    ReadResult readWithoutPrompt(const QString&, const QString&) override
    {
        return { ReadStatus::failed, {}, QStringLiteral("locked") };
    }
    // Waits as read() does, then refuses. The reason goes straight through `error`, so the caller
    // has to pass a string.
    bool write(const QString&, const QString&, const QByteArray&, QString* error) override
    {
        waitForAnswer();
        *error = QStringLiteral("dismissed");
        return false;
    }
    bool remove(const QString&, const QString&) override { return false; }
    void dismiss() { m_prompt.answer(); }

private:
    void waitForAnswer() { m_prompt.waitForAnswer(); }
    HeldPrompt m_prompt;
};
} // namespace

// While the keyring's unlock prompt is open during a sign-in the account page says why the sign-in waits;
// once it is dismissed the sign-in completes and the page says where it is kept.
TEST_F(English, TheAccountPageSaysWhyTheSignInWaitsOnTheKeyring)
{
    auto keyring = std::make_shared<HeldPromptStore>();
    // The keyring comes first and the file second, so a refused write has somewhere to go. The
    // random suffix gives each run its own file, and no token from an earlier one can be read
    // back.
    auto both = std::make_shared<FallbackSecretStore>(keyring,
        std::make_shared<OwnerOnlyFileSecretStore>(
            testHome() + QStringLiteral("/held-") + QUuid::createUuid().toString(QUuid::Id128)));
    AuthTokenStore tokens([both] { return both; });
    UserDefaults defaults(
        testHome() + QStringLiteral("/held-defaults-") + QUuid::createUuid().toString(QUuid::Id128) + ".json");
    AuthSession::Collaborators c;
    c.tokens = &tokens;
    c.defaults = &defaults;
    c.authBase = QUrl(QStringLiteral("http://127.0.0.1:9/api/auth"));
    AuthSession session(std::move(c));
    AccountPage page(host, session);
    // The page rebuilds itself when the user changes: the line that counts is the one of the page shown.
    const auto notice = [&page] {
        // During a rebuild there can be two lines with this name, and the hidden one is passed
        // over. An empty result means no visible line or one without text.
        for (const KitText* shown : page.findChildren<KitText*>(QStringLiteral("account-keyring")))
            if (shown->isVisibleTo(&page))
                return shown->text();
        return QString();
    };
    EXPECT_EQ(notice(), QString());
    std::optional<bool> completed;
    // Returns while the write waits in the held store, which shows that the storing runs on
    // another thread. The callback fills `completed` later, through the event loop.
    session.completeSignIn(
        QStringLiteral("token-held"), QStringLiteral("held@example.com"), [&](bool ok) { completed = ok; });
    ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); })) << "nothing says why the sign-in waits";
    EXPECT_EQ(notice(),
        QStringLiteral("Your desktop's keyring is asking for its password to keep your sign-in safe: answer its "
                       "window to go on."));
    // Still unset although the notice is up: the sign-in is waiting, not finished or failed.
    EXPECT_FALSE(completed.has_value());
    // Lets the blocked write return false. The token then goes to the file and the sign-in ends
    // well, with the notice changing from the reason for the wait to the place of storage.
    keyring->dismiss();
    ASSERT_TRUE(waitFor([&] { return completed.has_value(); }));
    EXPECT_TRUE(*completed) << "the sign-in is lost";
    ASSERT_TRUE(waitFor([&] { return notice().contains(QStringLiteral("stayed locked")); })) << notice().toStdString();
    EXPECT_EQ(
        notice(), QStringLiteral("The keyring stayed locked: your sign-in is kept in a file only your user can read."));
    // Read back through the same token store, so the file is shown to hold the token and not just
    // to have been mentioned on the page.
    EXPECT_EQ(tokens.authToken(), QStringLiteral("token-held"));
    // Waits for the session's background work while the token store and the defaults it points to
    // still exist.
    session.drainWorker();
}
