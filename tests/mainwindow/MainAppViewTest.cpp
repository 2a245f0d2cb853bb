// The window's root: pages from the factory made afresh per section, the sidebar following the
// navigator, the footer's actions, the right-to-left layout, and the controller's one window.
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "mainwindow/SidebarRow.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "uikit/WindowFit.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds what the tests share: one navigator, the list of pages made and the list of settings
// requests. Views and controllers are built inside each test from the navigator and a
// RecordingParts, which writes back into the fixture. A section set on the navigator should
// therefore show up as a new entry in made and as a new page in the view.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setAppLanguage(QStringLiteral("it")); }
    // Running the set-up again puts Italian back after a test that changed the language.
    void TearDown() override { SetUp(); }

    // Parts that record the pages made, and give the assistant the test sets (none: as the Null parts).
    class RecordingParts final : public MainWindowParts {
    public:
        // Keeps a reference to the fixture, so the parts must not be used after the test object
        // has gone.
        explicit RecordingParts(MainWindowTest& test)
            : m_test(test)
        {
        }
        QWidget* page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent) override
        {
            // Compares the pointers, so a copy of the navigator with the same section would fail
            // too.
            EXPECT_EQ(sections, m_test.navigator) << "a page was given another navigation than the window's";
            m_test.made.push_back(section);
            return new SectionPlaceholderPage(section, parent);
        }
        // The function is looked up at each request. While it is empty the Null parts answer, as
        // in a build without an assistant.
        QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) override
        {
            return madeAssistant ? madeAssistant(std::move(navigator), parent)
                                 : NullMainWindowParts().assistant(std::move(navigator), parent);
        }
        QWidget* modelDownloadNotice(QWidget*) override { return nullptr; }
        std::shared_ptr<const NotchedScreen> notchedScreen() const override { return m_screens; }

        std::function<QWidget*(std::shared_ptr<MainNavigator>, QWidget*)> madeAssistant;

    private:
        MainWindowTest& m_test;
        std::shared_ptr<const NotchedScreen> m_screens = std::make_shared<NullNotchedScreen>();
    };
    std::shared_ptr<RecordingParts> recordingParts() { return std::make_shared<RecordingParts>(*this); }

    // The settings the view or the controller asks for, as the program's start hears them.
    template <class Teller> void recordSettings(Teller& teller)
    {
        // A template because the view and the controller both have this signal. The teller is also
        // the context object, so the connection ends with it. A request without a page is recorded
        // as "<current>", which keeps it apart from a named page.
        QObject::connect(&teller, &Teller::settingsRequested, &teller,
            [this](const std::optional<QString>& page) { settings.push_back(page.value_or(QStringLiteral("<current>"))); });
    }

    // The window's navigation, built by the test as the program's start builds it.
    std::shared_ptr<MainNavigator> navigator = std::make_shared<MainNavigator>();
    // Sections in the order their pages were asked for; a section visited twice appears twice.
    std::vector<MainSection> made;
    QStringList settings;
};

TEST_F(MainWindowTest, EachSelectionMakesItsPageAfreshAndDiscardsTheOldOne)
{
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    view.resize(1120, 760);
    // The first page is made by the constructor, before the view is shown or a section is chosen.
    ASSERT_EQ(made, std::vector<MainSection>({ MainSection::dictation }));
    // A QPointer turns null when its widget is deleted, so the check after the change needs no
    // access to the old page.
    QPointer<QWidget> home = view.page();
    navigator->setSection(MainSection::snippets);
    // No events are processed in between: the old page has to be gone by the time setSection
    // returns.
    EXPECT_TRUE(home.isNull()) << "the old page is discarded";
    auto* page = qobject_cast<SectionPlaceholderPage*>(view.page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->section(), MainSection::snippets);
    // The selected row clicked again keeps the page.
    view.sidebar()->rowFor(MainSection::snippets)->click();
    EXPECT_EQ(view.page(), page);
    // Back to the home page: a new one.
    view.sidebar()->rowFor(MainSection::dictation)->click();
    // Three entries and not four: the second click on the snippets row asked the factory for
    // nothing, while the return to dictation did not reuse the first page.
    EXPECT_EQ(
        made, std::vector<MainSection>({ MainSection::dictation, MainSection::snippets, MainSection::dictation }));
    EXPECT_NE(view.page(), home.data());
}

TEST_F(MainWindowTest, WithoutAFactoryEverySectionSaysItIsNotBuiltYet)
{
    // A null factory is accepted, and the view has to fill each section by itself.
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, nullptr);
    for (MainSection section : MainSections::allCases) {
        navigator->setSection(section);
        auto* page = qobject_cast<SectionPlaceholderPage*>(view.page());
        ASSERT_TRUE(page) << MainSections::rawValue(section).toStdString();
        EXPECT_EQ(page->section(), section);
    }
}

TEST_F(MainWindowTest, TheSelectedRowFollowsWritesFromElsewhere)
{
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    MainSidebar* sidebar = view.sidebar();
    EXPECT_TRUE(sidebar->rowFor(MainSection::dictation)->isSelected());
    // The home page's banner, the assistant or the screenshot mode.
    navigator->setSection(MainSection::dictionary);
    // Going through each row also catches a former selection that was left on, not just a missing
    // new one.
    for (MainSection section : MainSections::allCases)
        EXPECT_EQ(sidebar->rowFor(section)->isSelected(), section == MainSection::dictionary)
            << MainSections::rawValue(section).toStdString();
    // Symbols and titles in sidebar order.
    const char* symbols[] = { "mic", "waveform", "chart.bar", "character.book.closed", "scissors", "textformat" };
    // The symbols are matched by position and the loop runs to the end of allCases, so a new
    // section needs its symbol in the same place in the array.
    for (size_t i = 0; i < MainSections::allCases.size(); ++i)
        EXPECT_EQ(MainSidebar::symbolFor(MainSections::allCases[i]), QString::fromLatin1(symbols[i]));
}

TEST_F(MainWindowTest, FooterRowsOpenTheSettingsOrTheAssistantAndKeepTheSection)
{
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    recordSettings(view);
    // Starts from a section other than the initial one, so that a footer row which reset the
    // section would be noticed.
    navigator->setSection(MainSection::style);
    const QList<SidebarRow*> footer = view.sidebar()->footerRows();
    // Stops the test if the count differs, because the lines below index the three rows.
    ASSERT_EQ(footer.size(), 3);
    EXPECT_EQ(footer[0]->title(), QStringLiteral("Invita il team"));
    EXPECT_EQ(footer[1]->title(), QStringLiteral("Impostazioni"));
    EXPECT_EQ(footer[2]->title(), QStringLiteral("Aiuto"));
    footer[0]->click();
    footer[1]->click();
    // The invitation asks for the team page by name; the settings row names none, which the
    // recorder writes as "<current>".
    EXPECT_EQ(settings, QStringList({ QStringLiteral("team"), QStringLiteral("<current>") }));
    // No assistant in this build: the navigator records it and the log says so.
    const LogMark mark;
    footer[2]->click();
    // The open flag is set even though there is no assistant to show: it records the request, not
    // a visible layer.
    EXPECT_TRUE(navigator->assistantOpen());
    EXPECT_EQ(navigator->section(), MainSection::style);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("assistente non disponibile"))) << mark.since().toStdString();
    setAppLanguage(QStringLiteral("en"));
    // The rows fetched before the change of language are read again, so they must be given new
    // titles in place and not be replaced.
    EXPECT_EQ(footer[0]->title(), QStringLiteral("Invite your team"));
    EXPECT_EQ(view.sidebar()->rowFor(MainSection::dictation)->title(), QStringLiteral("Dictation"));
}

TEST_F(MainWindowTest, AnAssistantGivenIsShownWhileOpenAndGoesWhenClosed)
{
    const auto parts = recordingParts();
    // Set before the view is built, so that the function is there whenever the view asks for an
    // assistant.
    parts->madeAssistant = [this](std::shared_ptr<MainNavigator> given, QWidget* parent) {
        EXPECT_EQ(given, navigator);
        auto* chat = new QWidget(parent);
        chat->setObjectName(QStringLiteral("assistant"));
        return chat;
    };
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, parts);
    view.resize(1120, 760);
    // Before the navigator opens it there is no layer at all, not a hidden one.
    EXPECT_FALSE(view.assistantLayer());
    navigator->setAssistantOpen(true);
    ASSERT_TRUE(view.assistantLayer());
    QPointer<QWidget> chat = view.assistantLayer();
    navigator->setAssistantOpen(false);
    // Closing deletes the widget at once, and the next opening has to ask the parts for another.
    EXPECT_TRUE(chat.isNull());
}

TEST_F(MainWindowTest, ShortWindowsShrinkTheSectionListAndKeepHeaderAndFooter)
{
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    // Lifts the view's own minimum, which would otherwise keep it from shrinking to 300.
    view.setMinimumSize(0, 0);
    view.resize(1120, 760);
    view.show();
    QScrollArea* list = view.sidebar()->sectionList();
    const int tall = list->height();
    // At 760 the whole list fits. This is the starting point that makes the shorter list below
    // mean something.
    EXPECT_GE(tall, list->widget()->sizeHint().height());
    view.resize(1120, 300);
    // Lets the layout settle before the heights are read.
    pump(20);
    // The list is now lower than its content, so it is the part that gives way and has to scroll.
    EXPECT_LT(list->height(), list->widget()->sizeHint().height());
    for (SidebarRow* row : view.sidebar()->footerRows()) {
        // Row positions are relative to their parent, so they are mapped to the view before asking
        // whether they lie inside it.
        const QRect inView(row->mapTo(&view, QPoint(0, 0)), row->size());
        EXPECT_TRUE(view.rect().contains(inView)) << row->title().toStdString();
        // Being inside is not enough: a row squeezed below its hint would still be in view with
        // its text cut.
        EXPECT_GE(row->height(), row->sizeHint().height());
    }
}

TEST_F(MainWindowTest, ArabicAndUrduPutTheSidebarOnTheRight)
{
    // English is the left-to-right counterpart, run through the same measurements as the two
    // right-to-left languages.
    for (const char* language : { "ar", "ur", "en" }) {
        SCOPED_TRACE(language);
        setAppLanguage(QString::fromLatin1(language));
        MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
        view.resize(1120, 760);
        view.show();
        pump(10);
        const bool rtl = std::string(language) != "en";
        const QRect sidebar = view.sidebar()->geometry();
        const QRect card = view.contentCard()->geometry();
        EXPECT_EQ(sidebar.width(), 232);
        EXPECT_EQ(card.top(), 10);
        // QRect::bottom() is the last row of pixels inside, hence the 1. In a view 760 high the
        // card ends at 747, which leaves 12 free below it.
        EXPECT_EQ(view.height() - card.bottom() - 1, 12);
        if (rtl) {
            // With a width of 1120 the sidebar covers 888 to 1119 and the card 12 to 887, so the
            // card is 876 wide.
            EXPECT_EQ(sidebar.right(), view.width() - 1);
            EXPECT_EQ(card.left(), 12);
            EXPECT_EQ(card.right() + 1, sidebar.left());
        } else {
            // The mirror image: the sidebar covers 0 to 231 and the card 232 to 1107, again 876
            // wide with 12 free at the outer edge.
            EXPECT_EQ(sidebar.left(), 0);
            EXPECT_EQ(card.left(), 232);
            EXPECT_EQ(view.width() - card.right() - 1, 12);
        }
    }
    // A change of language flips the open window at once.
    setAppLanguage(QStringLiteral("it"));
    MainAppView view(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    setAppLanguage(QStringLiteral("ar"));
    // Read straight after the change, with no events processed in between.
    EXPECT_EQ(view.layoutDirection(), Qt::RightToLeft);
    setAppLanguage(QStringLiteral("it"));
    EXPECT_EQ(view.layoutDirection(), Qt::LeftToRight);
}

TEST_F(MainWindowTest, OneWindowForTheRunThatClosingOnlyHides)
{
    MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    // The controller makes its window at the first show, so there is none yet.
    EXPECT_FALSE(controller.window());
    const LogMark mark;
    controller.show();
    QPointer<QVTitlebarZoomWindow> window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenvale"));
    // On the laptop's screen the default height does not fit: the window is as high as the screen lets it be,
    // its frame (title bar included) inside the screen.
    const QRect area = window->screen()->availableGeometry();
    // The sizes below depend on this screen; on another one the test stops here instead of failing
    // further on for an unclear reason.
    ASSERT_EQ(area.size(), QSize(1366, 768));
    EXPECT_EQ(window->minimumSize(), QSize(900, 620));
    // The room left is 1366 - 8 by 768 - 36, that is 1358 by 732. The default width of 1120 fits
    // and the height is cut from 760 to 732.
    EXPECT_EQ(window->size(), QSize(1120, 760).boundedTo(area.size() - QSize(8, 36)));
    EXPECT_TRUE(area.contains(window->geometry().marginsAdded(WindowFit::assumedDecorations(window))));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("finestra principale: mostrata (sezione dictation)")));

    window->close();
    EXPECT_TRUE(window) << "closing keeps the window";
    EXPECT_FALSE(window->isVisible());
    // The next show brings back the same window, on the section asked for.
    controller.show(MainSection::insights);
    // Comparing with the pointer taken at the first show proves that no second window was made.
    EXPECT_EQ(controller.window(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(navigator->section(), MainSection::insights);
    // Shown while visible: only the section changes.
    const QPoint where = window->pos();
    controller.show(MainSection::style);
    // Showing a visible window must not place it again, or it would jump each time a section is
    // opened from elsewhere.
    EXPECT_EQ(window->pos(), where);
    EXPECT_EQ(qobject_cast<SectionPlaceholderPage*>(controller.view()->page())->section(), MainSection::style);
    controller.hide();
    EXPECT_FALSE(controller.isVisible());
}

// The window's frame and the top bar's pill live in the settings store the window was handed: closing keeps the frame
// there (and nowhere else), the next window of that store comes back at it, and the pill shows that store's switch.
TEST_F(MainWindowTest, TheWindowKeepsItsFrameAndReadsItsSwitchInTheStoreItWasHanded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    UserDefaults own(folder.filePath(QStringLiteral("defaults.json")));
    // Off in this store: a pill that read a store without the setting would show on, so the two
    // cannot be confused.
    writeSetting(own, SettingsKeys::dictationEnabled, false);
    // Clears a frame left by an earlier window in this process, so that the check for an empty
    // value concerns this test alone.
    removeSetting(UserDefaults::standard(), SettingsKeys::QuenvaleMainWindow);
    QRect frame;
    {
        // The inner scope destroys the first controller before the second is built, so the second
        // has just the store to learn the frame from.
        MainWindowController controller(own, Scheduler::main(), navigator, recordingParts());
        controller.show();
        ASSERT_TRUE(controller.window());
        EXPECT_FALSE(controller.view()->topBar()->findChild<QVDictationToggle*>()->isOn())
            << "the pill reads another store's switch";
        // Above the 900 by 620 minimum and within the screen, so the size is neither raised nor
        // cut when it is restored.
        controller.window()->resize(960, 660);
        // Taken before closing, as the value the stored text is compared with.
        frame = controller.window()->geometry();
        controller.window()->close();
    }
    EXPECT_EQ(readSetting(own, SettingsKeys::QuenvaleMainWindow), QVTitlebarZoomWindow::frameText(frame));
    EXPECT_TRUE(readSetting(UserDefaults::standard(), SettingsKeys::QuenvaleMainWindow).isEmpty())
        << "the frame went to the process's store";
    MainWindowController again(own, Scheduler::main(), navigator, recordingParts());
    again.show();
    ASSERT_TRUE(again.window());
    EXPECT_EQ(again.window()->geometry().size(), frame.size());
}

// What the user asks of the program from the window (the global switch, the settings rows) the controller tells
// whoever hears it; while nobody does, the log says so.
TEST_F(MainWindowTest, TheSwitchAndTheSettingsAreToldThroughTheController)
{
    MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    controller.show();
    MainAppView& view = *controller.view();
    {
        const LogMark mark;
        // Nothing is connected to the controller yet, so both requests end up as log lines.
        view.topBar()->dictationToggle()->setOn(false);
        view.sidebar()->openSettings(QStringLiteral("team"));
        EXPECT_TRUE(mark.since().contains(QStringLiteral("finestra principale: interruttore globale non collegato")));
        EXPECT_TRUE(
            mark.since().contains(QStringLiteral("finestra principale: impostazioni non disponibili in questa build")));
    }
    std::vector<bool> switched;
    QObject::connect(&controller, &MainWindowController::globalDictationSwitched, &controller,
        [&switched](bool on) { switched.push_back(on); });
    recordSettings(controller);
    // empty() lists the signals that have no listener. With the switch and the settings both
    // connected, the list has nothing in it.
    EXPECT_TRUE(controller.slotInventory().empty().isEmpty()) << "a signal is left unheard";
    view.topBar()->dictationToggle()->setOn(true);
    view.sidebar()->openSettings(std::nullopt);
    // One entry: the switch to off made before the connection is not delivered afterwards.
    EXPECT_EQ(switched, std::vector<bool>({ true }));
    // A request without a page passes through the controller still without one.
    EXPECT_EQ(settings, QStringList({ QStringLiteral("<current>") }));
    controller.hide();
}

TEST_F(MainWindowTest, TheFrameIsKeptAndRestored)
{
    const struct {
        const char* text;
        std::optional<QRect> frame;
    } rows[] = {
        { "10 20 1000 700", QRect(10, 20, 1000, 700) },
        { "-5 0 900 620", QRect(-5, 0, 900, 620) },
        { "10 20 800 700", std::nullopt }, // under the minimum
        { "10 20 1000", std::nullopt },
        { "a b c d", std::nullopt },
        { "", std::nullopt },
    };
    // The minimum itself is accepted, as 900 by 620 shows, and so is a negative x. A width of 800
    // is refused whole, not raised to 900.
    for (const auto& row : rows)
        EXPECT_EQ(QVTitlebarZoomWindow::parseFrame(QString::fromLatin1(row.text), QSize(900, 620)), row.frame)
            << row.text;
    {
        MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
        controller.show();
        controller.window()->setGeometry(40, 50, 1000, 700);
        // Hiding stores the frame too, not just closing.
        controller.hide();
    }
    // The stored form is x, y, width and height parted by spaces, the same form that parseFrame
    // reads.
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::QuenvaleMainWindow.name()),
        QStringLiteral("40 50 1000 700"));
    MainWindowController again(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    again.show();
    EXPECT_EQ(again.window()->size(), QSize(1000, 700));
    again.hide();
    // A frame saved on a screen that is gone is not restored off every screen.
    writeSetting(UserDefaults::standard(), SettingsKeys::QuenvaleMainWindow, QStringLiteral("20000 20000 1000 700"));
    MainWindowController third(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    third.show();
    // The text is well formed and above the minimum, so parsing accepts it; it is refused because
    // it lies on no screen. The window then opens at the default size, cut to 1120 by 732 on a
    // 1366 by 768 screen.
    EXPECT_EQ(third.window()->size(), QSize(1120, 760).boundedTo(third.window()->screen()->availableGeometry().size() - QSize(8, 36)));
    EXPECT_LT(third.window()->x(), 20000);
}

// The window opens with the focus on the section it shows, a control a screen reader names, whichever section that
// is (the first stop of the window would be the first section's); shown again, the focus stays where it was left.
TEST_F(MainWindowTest, TheWindowOpensWithTheFocusOnTheSectionItShows)
{
    for (const MainSection section : { MainSection::audios, MainSection::style, MainSection::dictation }) {
        SCOPED_TRACE(MainSections::rawValue(section).toStdString());
        // A new controller for each section, since the focus is placed on the section's row at a
        // window's first showing.
        MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
        controller.show(section);
        // QWidget::focusWidget() gives the widget that holds the window's focus even when the
        // window is not the active one, so the check does not depend on a window manager.
        EXPECT_EQ(controller.window()->focusWidget(), controller.view()->sidebar()->rowFor(section));
        controller.hide();
    }
    MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    controller.show(MainSection::audios);
    QWidget* left = controller.view()->sidebar()->rowFor(MainSection::snippets);
    // Moves the focus to a row that is neither the section shown before nor the one shown next, so
    // neither can be mistaken for it.
    left->setFocus(Qt::TabFocusReason);
    controller.hide();
    controller.show(MainSection::insights);
    // The section is now insights, yet the focus is still on the snippets row: a later show
    // changes the page and leaves the focus alone.
    EXPECT_EQ(controller.window()->focusWidget(), left);
}

TEST_F(MainWindowTest, ADoubleClickInTheTopStripZoomsAndAgainRestores)
{
    MainWindowController controller(UserDefaults::standard(), Scheduler::main(), navigator, recordingParts());
    controller.show();
    QWidget* window = controller.window();
    QWidget* bar = controller.view()->topBar();
    EXPECT_FALSE(window->isMaximized());
    // The point lies 8 pixels below the bar's top edge; the second double click uses the same
    // point, so the difference in outcome comes from the window's state.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(200, 8));
    EXPECT_TRUE(window->isMaximized());
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(200, 8));
    EXPECT_FALSE(window->isMaximized());
    // Lower in the page, or with the right button: nothing.
    QTest::mouseDClick(controller.view()->page(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseDClick(bar, Qt::RightButton, {}, QPoint(200, 8));
    // The window was back to normal before both clicks, so either of them zooming it would show
    // here.
    EXPECT_FALSE(window->isMaximized());
}

} // namespace
