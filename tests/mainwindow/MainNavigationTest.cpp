// The sections, the navigator and the window's geometry rules, as tables.
#include "core/Localization.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSection.h"
#include "mainwindow/MainWindowPlacement.h"
#include "support/LogLines.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace MainWindowPlacement;

// One table drives three checks per section: its place in the sidebar order, its raw string in
// both directions, and its title in two languages. The language set here applies to the whole
// process and outlives the test, so the test puts Italian back at the end. A new section needs a
// row here at the same index as in allCases.
TEST(MainSection, RawValuesTitlesAndParsing)
{
    setAppLanguage(QStringLiteral("it"));
    const struct {
        MainSection section;
        const char* raw;
        const char* italian;
        const char* english;
    } rows[] = {
        { MainSection::dictation, "dictation", "Dettatura", "Dictation" },
        { MainSection::audios, "audios", "Audio", "Audios" },
        { MainSection::insights, "insights", "Insights", "Insights" },
        { MainSection::dictionary, "dictionary", "Dizionario", "Dictionary" },
        { MainSection::snippets, "snippets", "Snippet", "Snippets" },
        { MainSection::style, "style", "Stile", "Style" },
    };
    // This is fatal on purpose: the loop below indexes allCases with the table's length, so a
    // shorter list would be read past its end, and a longer one would leave sections unchecked.
    ASSERT_EQ(std::size(rows), MainSections::allCases.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(MainSections::allCases[i], rows[i].section) << "sidebar order";
        EXPECT_EQ(MainSections::rawValue(rows[i].section), QString::fromLatin1(rows[i].raw));
        // The parser returns an optional, and an empty optional equals no section, so a raw string
        // that is not recognised also fails here.
        EXPECT_EQ(MainSections::fromRawValue(QString::fromLatin1(rows[i].raw)), rows[i].section);
        EXPECT_EQ(MainSections::title(rows[i].section), QString::fromUtf8(rows[i].italian));
    }
    setAppLanguage(QStringLiteral("en"));
    for (const auto& row : rows)
        EXPECT_EQ(MainSections::title(row.section), QString::fromUtf8(row.english)) << row.raw;
    // Insights is never translated.
    setAppLanguage(QStringLiteral("de"));
    EXPECT_EQ(MainSections::title(MainSection::insights), QStringLiteral("Insights"));
    setAppLanguage(QStringLiteral("it"));

    // Parsing is exact. Case counts ("Dictation", "STYLE"), a leading blank is not trimmed, and a
    // shortened word such as "insight" does not match. Each of these must give an empty optional
    // and not fall back to a default section.
    for (const char* other : { "Dictation", "home", "", " dictation", "STYLE", "insight" })
        EXPECT_EQ(MainSections::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

// The setters compare before they notify: a call that leaves the value as it was emits nothing.
// Both spies are attached after the starting state is read, so their counts cover only the calls
// made below.
TEST(MainNavigator, StartsOnTheHomePageAndNotifiesOnlyRealChanges)
{
    MainNavigator navigator;
    EXPECT_EQ(navigator.section(), MainSection::dictation);
    EXPECT_FALSE(navigator.assistantOpen());
    QSignalSpy sections(&navigator, &MainNavigator::sectionChanged);
    QSignalSpy assistant(&navigator, &MainNavigator::assistantOpenChanged);
    navigator.setSection(MainSection::style);
    navigator.setSection(MainSection::style); // the selected row clicked again
    navigator.setSection(MainSection::dictation);
    navigator.setAssistantOpen(true);
    navigator.setAssistantOpen(true);
    // Three calls give two signals: dictation to style, style to style (silent), then style back
    // to dictation.
    EXPECT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0).at(0).value<MainSection>(), MainSection::style);
    EXPECT_EQ(assistant.size(), 1);
    EXPECT_TRUE(navigator.assistantOpen());
    // As the pages' and the assistant's navigation: opening a section and the section shown are the same state.
    MainSectionRouting& routing = navigator;
    // The call goes through the interface, as a page would make it, and must end in the same state
    // and the same signal as setSection: the spy's count goes from 2 to 3.
    routing.openSection(MainSection::insights);
    EXPECT_EQ(navigator.section(), MainSection::insights);
    EXPECT_EQ(routing.shownSection(), MainSection::insights);
    EXPECT_EQ(sections.size(), 3);
}

// Without a window, a page's request to open a section is said in the log, and the home is the section shown.
TEST(MainNavigator, TheNullNavigationSaysWhatItCouldNotOpen)
{
    NullMainSectionRouting routing;
    // The mark is taken before the request, so the line that the request logs comes after it.
    const LogMark mark;
    routing.openSection(MainSection::dictionary);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("non collegata: la sezione dictionary non si apre")));
    // The request for the dictionary changes no state: the section shown is still dictation.
    EXPECT_EQ(routing.shownSection(), MainSection::dictation);
}

// An empty result means "leave the window where it is"; a rectangle is the window's new frame. The
// pointer picks the screen, the main screen stands in when no screen holds the pointer, and the
// window moves only if that is not the screen it is already on.
TEST(MainWindowPlacement, ShowingAgainMovesToThePointersScreenOnlyWhenNeeded)
{
    // The first rectangle is the whole screen and the second its visible area. The pointer is
    // matched against the first: in the right edge row, (1920, 10) lies above the small screen's
    // visible area, which starts at y = 25, and still selects that screen. The window is placed
    // within the second.
    const Screen left { QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050) };
    const Screen small { QRectF(1920, 0, 800, 600), QRectF(1920, 25, 800, 575) };
    // At 1120 by 760 this is larger than the small screen's 800 by 575 in both directions, so both
    // sides are cut down and the result is that visible area itself.
    const QRectF onLeft(400, 160, 1120, 760);
    const struct {
        const char* name;
        QPointF pointer;
        QList<Screen> screens;
        // An index into screens, or -1 for no main screen. It is only a fallback: with 0 here and
        // the pointer at (2000, 300), the second screen is still chosen.
        int main;
        QRectF window;
        bool fullScreen;
        std::optional<QRectF> expected;
    } rows[] = {
        { "pointer on the window's screen: stays", { 100, 100 }, { left, small }, 0, onLeft, false, std::nullopt },
        { "pointer on a smaller screen: shrunk to its visible area and centred there", { 2000, 300 }, { left, small },
            0, onLeft, false, QRectF(1920, 25, 800, 575) },
        { "window fits the other screen: centred, same size", { 100, 100 }, { left, small }, 0,
            QRectF(2000, 100, 600, 400), false, QRectF(960 - 300, 555 - 200, 600, 400) },
        { "pointer between displays: the main screen", { 5000, 5000 }, { left, small }, 1, onLeft, false,
            QRectF(1920, 25, 800, 575) },
        { "pointer on no screen and no main screen: nothing", { 5000, 5000 }, { left, small }, -1, onLeft, false,
            std::nullopt },
        { "full screen: nothing", { 2000, 300 }, { left, small }, 0, onLeft, true, std::nullopt },
        { "no screens: nothing", { 10, 10 }, {}, -1, onLeft, false, std::nullopt },
        // The right and bottom edges belong to the next screen.
        { "pointer on the right edge: the next screen", { 1920, 10 }, { left, small }, 0, onLeft, false,
            QRectF(1920, 25, 800, 575) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Centring worked through for the 600 by 400 window: the left screen's visible area has
        // its centre at x = 1920 / 2 = 960 and y = 30 + 1050 / 2 = 555, so the window's corner
        // goes to (660, 355).
        EXPECT_EQ(placeOnMouseScreen(row.pointer, row.screens, row.main, row.window, row.fullScreen), row.expected);
    }
}

TEST(MainWindowPlacement, OnlyALeftDoubleClickInTheTopStripZooms)
{
    // A close button 12 × 12 at (20, 8): its bottom edge is at y = 20.
    const QList<QRectF> buttons { QRectF(20, 8, 12, 12), QRectF(40, 8, 12, 12), QRectF(60, 8, 12, 12) };
    // The strip reaches down to the buttons' bottom edge, edge included: y = 20 is in and 20.5 is
    // out. Each button also keeps some room around it. The close button starts at x = 20, so 17 is
    // refused and 15 accepted; the margin lies between 3 and 5 points, and these rows do not fix
    // it more closely.
    const struct {
        const char* name;
        QPointF point;
        QList<QRectF> buttons;
        bool inStrip;
    } strips[] = {
        { "level with the buttons' bottom edge, far to the side", { 600, 20 }, buttons, true },
        { "just below the buttons' bottom edge", { 600, 20.5 }, buttons, false },
        { "3 points left of the close button", { 17, 14 }, buttons, false },
        { "5 points left of the close button", { 15, 14 }, buttons, true },
        { "on the zoom button", { 66, 14 }, buttons, false },
        { "no buttons: within 28 points of the top", { 600, 28 }, {}, true },
        { "no buttons: below the strip", { 600, 29 }, {}, false },
    };
    for (const auto& row : strips) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isInTitlebarStrip(row.point, row.buttons), row.inStrip);
    }
    // The count must be exactly two. A third click in the same series gives 3 and does not zoom
    // again. Whether the point is in the strip comes in as a plain flag, so this rule is tested
    // apart from the geometry above.
    const struct {
        bool left;
        int clicks;
        bool inStrip;
        bool zooms;
    } clicks[] = {
        { true, 2, true, true },
        { true, 1, true, false },
        { true, 3, true, false },
        { false, 2, true, false },
        { true, 2, false, false },
    };
    for (const auto& row : clicks)
        EXPECT_EQ(zooms(row.left, row.clicks, row.inStrip), row.zooms) << row.left << row.clicks << row.inStrip;
}

} // namespace
