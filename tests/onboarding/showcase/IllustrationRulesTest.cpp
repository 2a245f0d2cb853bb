/*
 * Checks the showcase illustrations in three ways: by reading pixels of painted images, by
 * comparing computed measures with worked numbers, and by stepping time by hand. The animation
 * functions take the moment as an argument, so a test can ask for any instant without waiting.
 * Widgets that keep time get one ManualClock passed twice, so nothing moves until the test
 * advances it, and that clock must outlive the widget. Texts depend on the current language, which
 * tests pin with ScopedLanguage before asking for them.
 */
#include "onboarding/showcase/AgenticTerminalView.h"
#include "onboarding/showcase/AICleanupAnimation.h"
#include "onboarding/showcase/GreetingLine.h"
#include "onboarding/showcase/QVAppDock.h"
#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "onboarding/showcase/ShowcaseScenes.h"
#include "platform/UserDefaults.h"
#include "uikit/QVHeroMessage.h"

#include "ShowcaseTestSupport.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "uikit/KitPaint.h"
#include "uikit/UIShots.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
// Counts from the start of 2001 in UTC, so the result doesn't depend on the machine's time zone.
// Seconds become whole milliseconds: 2.79 gives 2790 ms.
QDateTime reference(double seconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(seconds * 1000));
}
// The three colours of another desktop's window buttons; none of them belongs in a drawn window here.
bool hasTrafficLights(const QImage& image, const QRect& part)
{
    // A pixel matches when its red, green and blue differences from one light add up to less than
    // 60, which also catches blended edges. White against the second light differs by 1 + 67 + 209
    // = 277 and doesn't match.
    const QColor lights[] = { QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64) };
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons. The part has to lie within the image.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            for (const QColor& light : lights)
                if (std::abs(pixel.red() - light.red()) + std::abs(pixel.green() - light.green())
                        + std::abs(pixel.blue() - light.blue())
                    < 60)
                    return true;
        }
    return false;
}

// A drawn window's buttons sit as a Linux desktop puts them: minimise, maximise, close at the trailing end, in
// the bar's ink; the agent's terminal windows, active or not, show them so.
TEST(DrawnWindows, TheButtonsAreMinimiseMaximiseAndCloseAtTheTrailingEnd)
{
    const QRectF bar(0, 0, 400, 30);
    const KitPaint::WindowButtons buttons = KitPaint::windowButtons(bar, 12);
    EXPECT_LT(buttons.minimize.right(), buttons.maximize.left());
    EXPECT_LT(buttons.maximize.right(), buttons.close.left());
    // In a bar 400 wide, the leftmost button must start beyond 300, so the whole group stays in
    // the last quarter.
    EXPECT_GT(buttons.minimize.left(), bar.width() * 0.75);
    EXPECT_LT(buttons.close.right(), bar.right());
    for (const QRectF& button : { buttons.minimize, buttons.maximize, buttons.close }) {
        EXPECT_TRUE(bar.contains(button));
        EXPECT_DOUBLE_EQ(button.center().y(), bar.center().y());
    }
    for (const bool active : { true, false }) {
        SCOPED_TRACE(active ? "active" : "inactive");
        QImage image(560, 300, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is filled before anything is painted or
        // counted.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            AgenticTerminalView::paint(painter, QSizeF(560, 300), QStringLiteral("claude"), QStringLiteral("0:claude"),
                active, {});
        }
        EXPECT_FALSE(hasTrafficLights(image, QRect(0, 0, 560, 30)));
        // The close button's cross is drawn in the title's ink, lighter than the bar.
        const QRect close = KitPaint::windowButtons(QRectF(0, 0, 560, 30), 12).close.toRect();
        // Counts the light pixels inside the close button's rectangle. The threshold below is low
        // because a thin cross covers only a small part of it.
        int inked = 0;
        for (int y = close.top(); y <= close.bottom(); ++y)
            for (int x = close.left(); x <= close.right(); ++x)
                inked += image.pixelColor(x, y).lightnessF() > 0.4 ? 1 : 0;
        EXPECT_GT(inked, 4) << "no close button at the trailing end";
    }
}

// The home picker's drawn browser window: its title bar holds nothing at the leading end, and its window buttons
// at the trailing end.
TEST(DrawnWindows, TheHomePickersBrowserHasItsButtonsAtTheTrailingEnd)
{
    const QString directory = testHome() + QStringLiteral("/home-picker-browser");
    // A picture left by an earlier run could otherwise be loaded below and pass for this one.
    QDir(directory).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(directory));
    const auto scenes = ShowcaseScenes::scenes(UserDefaults::standard(), nullptr, Scheduler::main());
    const auto scene = std::find_if(scenes.begin(), scenes.end(),
        [](const UIShots::Scene& s) { return s.name() == QStringLiteral("showcase-home-mini-bar"); });
    // Has to come before the iterator is used: a renamed scene would leave it at end(), and ASSERT
    // leaves the test there.
    ASSERT_NE(scene, scenes.end());
    // The picture is read back from disk under the scene's name, so directory and name here must
    // agree with the path built below.
    ASSERT_TRUE(UIShots::renderHostedView(
        scene->build(ColorScheme::light), ColorScheme::light, directory, scene->name(), scene->width(), scene->height()));
    const QImage image(directory + u'/' + scene->name() + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // The title bar: the pixels of its colour.
    const QColor barColour(232, 231, 227);
    // Starts as a null rectangle, and uniting with a null rectangle gives the other one, so the
    // first matching pixel sets the bar. Each later match widens it into a bounding box, which
    // means the same exact colour used elsewhere in the picture would stretch it too.
    QRect bar;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == barColour.rgb())
                bar |= QRect(x, y, 1, 1);
    // Guards the thirds and quarters taken below: without a real bar they would cover almost no
    // pixels, and the check for an empty leading end would pass without having looked at anything.
    ASSERT_GT(bar.width(), 40) << "no title bar found";
    // Counts the pixels in columns from to to, both included, whose summed channel difference from
    // the bar's colour exceeds 30. Two rows are left out at the top and bottom so the bar's edges
    // don't count as ink.
    const auto inked = [&](int from, int to) {
        int count = 0;
        for (int y = bar.top() + 2; y <= bar.bottom() - 2; ++y)
            for (int x = from; x <= to; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += std::abs(pixel.red() - barColour.red()) + std::abs(pixel.green() - barColour.green())
                        + std::abs(pixel.blue() - barColour.blue())
                    > 30;
            }
        return count;
    };
    // The first 4 columns are skipped to keep the bar's own edge out of the count. The rest of the
    // leading third must hold no ink at all, so even one stray pixel fails.
    EXPECT_EQ(inked(bar.left() + 4, bar.left() + bar.width() / 3), 0) << "buttons at the leading end";
    EXPECT_GT(inked(bar.right() - bar.width() / 4, bar.right() - 2), 4) << "no buttons at the trailing end";
}

} // namespace

TEST(AICleanup, ExamplesInEachLanguage)
{
    {
        // Lives in its own block so that the English scope has ended before the Italian one
        // begins.
        ScopedLanguage english(QStringLiteral("en"));
        const auto list = AICleanupAnimation::examples();
        ASSERT_EQ(list.size(), 4);
        EXPECT_EQ(list[2].app, QStringLiteral("Notes"));
        EXPECT_EQ(list[3].app, QStringLiteral("Terminal"));
        // The written text may contain line breaks: here the greeting stands apart from the
        // sentence.
        EXPECT_EQ(list[0].written, QStringLiteral("Hi Senvi,\n\nsee you tomorrow at 3 PM for the demo."));
        EXPECT_EQ(list[1].said, QStringLiteral("be there in five minutes save me a seat"));
    }
    ScopedLanguage italian(QStringLiteral("it"));
    const auto list = AICleanupAnimation::examples();
    EXPECT_EQ(list[0].app, QStringLiteral("Gmail"));
    EXPECT_EQ(list[1].app, QStringLiteral("WhatsApp"));
    EXPECT_EQ(list[2].app, QStringLiteral("Note"));
    EXPECT_EQ(list[3].app, QStringLiteral("Terminale"));
    EXPECT_EQ(list[3].said, QStringLiteral("git push origin main"));
    // Only the command is typed as dictated, in the monospaced design.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(AICleanupAnimation::writtenIsMonospaced(list[i]), i == 3) << i;
}

TEST(AICleanup, EntriesCycleEveryTwoPointEightSeconds)
{
    // Four examples of 2.8 s make a cycle of 11.2 s. 8.4 s is exactly the start of the fourth,
    // index 3, and 14.0 s is five steps in, which wraps to index 1. The pair 2.79 and 2.8 pins the
    // boundary to the later example.
    const struct {
        double seconds;
        int index;
    } rows[] = { { 0, 0 }, { 2.79, 0 }, { 2.8, 1 }, { 8.4, 3 }, { 11.2, 0 }, { 14.0, 1 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(AICleanupAnimation::exampleIndex(reference(row.seconds)), row.index);
    }
    // Entries are counted from the view's start; each shows the next example and cross-fades in.
    const QDateTime start = reference(1.0);
    // During the first entry there is nothing to fade from, so previous is empty and the crossfade
    // is already complete.
    const auto first = AICleanupAnimation::lookAt(start, start.addMSecs(500), true, std::nullopt);
    EXPECT_EQ(first.index, 0);
    EXPECT_FALSE(first.previous);
    EXPECT_DOUBLE_EQ(first.crossfade, 1);
    // 100 ms into the second entry both examples are still on view: index 1 comes in while
    // previous names the one going out. At 400 ms, below, the fade is over and previous is empty
    // again.
    const auto fading = AICleanupAnimation::lookAt(start, start.addMSecs(2800 + 100), true, std::nullopt);
    EXPECT_EQ(fading.index, 1);
    EXPECT_EQ(fading.previous, 0);
    EXPECT_GT(fading.crossfade, 0);
    EXPECT_LT(fading.crossfade, 1);
    const auto settled = AICleanupAnimation::lookAt(start, start.addMSecs(2800 + 400), true, std::nullopt);
    EXPECT_FALSE(settled.previous);
    // 4 × 2800 + 10 = 11210 ms is just past a full cycle, so the count wraps to the first example.
    EXPECT_EQ(AICleanupAnimation::lookAt(start, start.addMSecs(4 * 2800 + 10), true, std::nullopt).index, 0);
}

TEST(AICleanup, SwitchedOffDimsWithoutStopping)
{
    const QDateTime start = reference(0);
    // With no moment of change given, there is no fade: the view is at its dimmed opacity from the
    // first frame.
    EXPECT_DOUBLE_EQ(AICleanupAnimation::lookAt(start, start, false, std::nullopt).opacity, 0.45);
    const QDateTime change = start.addMSecs(3000);
    // The opacity moves between 1 and 0.45 over 250 ms from the change. After 125 ms it is midway,
    // (1 + 0.45) / 2 = 0.725.
    const auto halfway = AICleanupAnimation::lookAt(start, change.addMSecs(125), false, change);
    EXPECT_NEAR(halfway.opacity, (1 + 0.45) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(AICleanupAnimation::lookAt(start, change.addMSecs(250), false, change).opacity, 0.45);
    EXPECT_DOUBLE_EQ(AICleanupAnimation::lookAt(start, change.addMSecs(250), true, change).opacity, 1);
    // The cycle keeps counting from start, not from the change: 3000 + 250 = 3250 ms lies in the
    // second 2800 ms step, so the index is 1 even when switched off.
    EXPECT_EQ(AICleanupAnimation::lookAt(start, change.addMSecs(250), false, change).index, 1);

    ManualClock clock(start);
    AICleanupAnimation view(false, nullptr, clock, clock);
    view.resize(520, view.heightForWidth(520));
    EXPECT_FALSE(view.isAnimating()) << "hidden: no frames";
    view.show();
    EXPECT_TRUE(view.isAnimating());
    EXPECT_DOUBLE_EQ(view.currentLook().opacity, 0.45);
    // The switch happens on a visible view, so the opacity fades instead of jumping. Advancing 300
    // ms passes the 250 ms fade, and the full opacity can be compared exactly.
    view.setCleanupEnabled(true);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(view.currentLook().opacity, 1);
    view.hide();
    EXPECT_FALSE(view.isAnimating());
}

// The panel as a Linux desktop draws one: the launcher first, every icon at one size whatever the pointer does.
TEST(AppDock, MeasuresOfAPanelWithTheLauncherFirst)
{
    const QVDockMetrics m { 54 };
    // The expected gap is 0.16 of the icon's size: 54 × 0.16 = 8.64. At size 20 the same share
    // would be 3.2, and the expected 8 shows the gap's lower limit.
    EXPECT_DOUBLE_EQ(m.gap(), 8.64);
    EXPECT_DOUBLE_EQ(m.padding(), 10);
    EXPECT_DOUBLE_EQ(m.shelfRadius(), 6.48);
    EXPECT_DOUBLE_EQ(QVDockMetrics({ 20 }).gap(), 8);
    // Six applications and the launcher make seven icons with six gaps between them: 7 × 62.64 −
    // 8.64 = 429.84.
    EXPECT_NEAR(m.rowWidth(6), (54 + 8.64) * 7 - 8.64, 1e-9);
    const QList<double> centres = m.dockCenters(6);
    ASSERT_EQ(centres.size(), 6);
    EXPECT_NEAR(centres[0], 54 + 8.64 + 27, 1e-9) << "the launcher takes the first place";
    for (int i = 1; i < centres.size(); ++i)
        EXPECT_NEAR(centres[i] - centres[i - 1], 54 + 8.64, 1e-9);

    ManualClock clock;
    QVAppDock dock(defaultDockApps(), {}, 54, {}, nullptr, clock, clock);
    dock.resize(dock.sizeHint());
    // The row is centred in the widget. The centres from dockCenters count from the row's left
    // edge, so this offset turns them into the widget coordinates that appAt takes.
    const double rowLeft = dock.width() / 2.0 - m.rowWidth(6) / 2;
    // Each icon's edges, found at rest and again under the pointer.
    const auto edgesHold = [&] {
        for (int i = 0; i < centres.size(); ++i) {
            const QPointF centre(rowLeft + centres[i], dock.height() / 2.0);
            // An icon of 54 reaches 27 from its centre. A point 26 away on both axes must hit it,
            // and one 28 away falls in the gap and must hit nothing, which pins the size to within
            // a point or so.
            EXPECT_EQ(dock.appAt(centre + QPointF(26, 26)), defaultDockApps()[i].id) << i;
            EXPECT_EQ(dock.appAt(centre - QPointF(26, 26)), defaultDockApps()[i].id) << i;
            EXPECT_FALSE(dock.appAt(centre + QPointF(28, 0))) << i;
        }
    };
    edgesHold();
    // The hover position is given along the row, without the rowLeft offset that appAt needs.
    dock.setHoverX(centres[2]);
    // Long enough for any hover animation to settle, so an icon that grew under the pointer would
    // fail the second edge check.
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(dock.hovered(), defaultDockApps()[2].id);
    edgesHold();
    // rowLeft + 27 is the middle of the first place, which belongs to the launcher. It takes up
    // room in the row but has no application id to return.
    EXPECT_FALSE(dock.appAt(QPointF(dock.width() / 2.0 - m.rowWidth(6) / 2 + 27, dock.height() / 2.0)))
        << "the launcher is no application";
}

TEST(AppDock, TheHoveredIconLightsAndAClickKeepsTheLaterOnesLight)
{
    ManualClock clock;
    // Declared before the dock, whose callback holds it by reference, so it is still there for as
    // long as the dock is.
    QStringList heard;
    QVAppDock dock(defaultDockApps(), {}, 54, [&](const QString& id) { heard << id; }, nullptr, clock, clock);
    dock.resize(dock.sizeHint());
    const QList<double> centres = dock.metrics().dockCenters(int(defaultDockApps().size()));
    dock.setHoverX(centres[3]);
    clock.advance(std::chrono::milliseconds(2000));
    QList<double> lights = dock.shownHighlights();
    EXPECT_DOUBLE_EQ(lights[3], 1);
    for (int i : { 0, 1, 2, 4, 5 })
        EXPECT_DOUBLE_EQ(lights[i], 0) << i;

    // The pointer still rests on the fourth icon, whose light is a settled 1. The launch therefore
    // has to raise that light above what hovering alone gives.
    dock.click(QStringLiteral("gmail"));
    EXPECT_EQ(dock.launching(), QStringLiteral("gmail"));
    EXPECT_EQ(heard, QStringList({ QStringLiteral("gmail") }));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(dock.shownHighlights()[3], 1.5) << "a starting application glows brighter than a hovered one";
    // The second click comes 100 ms after the first, while the first launch is still running. The
    // end belonging to "gmail" must not put out the light of "notes".
    dock.click(QStringLiteral("notes"));
    clock.advance(std::chrono::milliseconds(130)); // the first click's end falls due
    // Now 230 ms after the first click but only 130 ms after the second, so the later launch still
    // stands. Another 100 ms brings the second to 230 ms, and it has ended too.
    EXPECT_EQ(dock.launching(), QStringLiteral("notes"));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(dock.launching());
    // The callback is heard once for each click, in order. The end of a launch reports nothing.
    EXPECT_EQ(heard, QStringList({ QStringLiteral("gmail"), QStringLiteral("notes") }));
    // The pointer leaving puts every light out.
    dock.setHoverX(std::nullopt);
    clock.advance(std::chrono::milliseconds(2000));
    for (double light : dock.shownHighlights())
        EXPECT_DOUBLE_EQ(light, 0);
}

TEST(AppDock, ALaunchEndingAfterThePanelIsGoneTouchesNothing)
{
    // Outlives the dock on purpose, so whatever the dock left scheduled could still be seen and
    // run after its destruction.
    ManualClock clock;
    {
        QVAppDock dock(defaultDockApps(), {}, 54, {}, nullptr, clock, clock);
        dock.click(QStringLiteral("claude"));
        EXPECT_EQ(clock.pending(), 1u);
    }
    EXPECT_EQ(clock.pending(), 0u) << "the panel cancels its pending launch end";
    // Would run a leftover callback on the destroyed dock, so the test also covers a callback that
    // the pending count missed.
    clock.advance(std::chrono::milliseconds(500));
}

TEST(AppDock, NotesKeepsTheLanguageOfItsFirstUse)
{
    // Another test in the same process may already have fixed the name, so the language isn't
    // assumed. The test reads the name first and then switches to the opposite language, which
    // makes it hold in any order of tests.
    const QString first = defaultDockApps().last().name;
    ScopedLanguage other(first == QStringLiteral("Note") ? QStringLiteral("en") : QStringLiteral("it"));
    EXPECT_EQ(defaultDockApps().last().name, first);
    EXPECT_EQ(defaultDockApps().size(), 6);
    EXPECT_EQ(defaultDockApps().first().asset, QStringLiteral("dock-claude"));
}

TEST(IPhoneMockup, MeasuresFollowTheWidth)
{
    const auto m = QViPhoneMockup::metrics(118);
    EXPECT_NEAR(m.screenInset, 118 * 0.06, 1e-9);
    EXPECT_NEAR(m.height, 240, 1.5);
    // Below a 204-point card after the 26-point padding.
    EXPECT_NEAR(26 + m.height - 204, 62, 1.5);
    // 20.65 is 0.175 of the width of 118.
    EXPECT_NEAR(m.cornerRadius, 20.65, 1e-9);
    ASSERT_EQ(m.keys.size(), 5);
    // The fourth key starts 0.8 inside the phone's right edge, so it overlaps the body and leaves
    // no slit between them.
    EXPECT_DOUBLE_EQ(m.keys[3].left(), 118 - 0.8);
    // The island is placed relative to the screen, so the inset is added to its share of the
    // screen's height.
    EXPECT_NEAR(m.island.center().y(), m.screenInset + m.screenHeight * 0.037, 1e-9);
}

TEST(Greeting, MorningUntilSixEveningAfter)
{
    // 17:59 and 18:00 pin the switch to the minute. Midnight already counts as morning, so the
    // evening greeting ends with the day and there is no separate one for the night.
    const struct {
        QTime time;
        const char* language;
        QString word;
    } rows[] = {
        { QTime(17, 59), "en", QStringLiteral("Good morning") },
        { QTime(18, 0), "en", QStringLiteral("Good evening") },
        { QTime(23, 59), "it", QStringLiteral("Buonasera") },
        { QTime(0, 0), "it", QStringLiteral("Buongiorno") },
        { QTime(12, 30), "it", QStringLiteral("Buongiorno") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time.toString().toStdString());
        ScopedLanguage language(QString::fromLatin1(row.language));
        EXPECT_EQ(greetingText(QDateTime(QDate(2026, 3, 1), row.time)), row.word);
    }
}

TEST(Greeting, TheLineAndItsCapsule)
{
    ScopedLanguage english(QStringLiteral("en"));
    const QDateTime morning(QDate(2026, 3, 1), QTime(9, 0));
    // An empty name yields a single run, with no trailing space after the greeting.
    const auto alone = greetingAttributedText(QString(), 18, morning);
    ASSERT_EQ(alone.runs.size(), 1);
    EXPECT_EQ(alone.plainText(), QStringLiteral("Good morning"));
    EXPECT_EQ(alone.runs[0].color, QColor(251, 250, 247));
    // The kerning is −0.02 of the font size: 18 × −0.02 = −0.36.
    EXPECT_DOUBLE_EQ(alone.runs[0].kerning, -0.36);
    const auto named = greetingAttributedText(QStringLiteral("Mireva"), 18, morning);
    ASSERT_EQ(named.runs.size(), 2);
    // The separating space belongs to the name's run, so the greeting's run reads the same with or
    // without a name.
    EXPECT_EQ(named.runs[1].text, QStringLiteral(" Mireva"));
    EXPECT_EQ(named.runs[1].color, QColor(0xF1, 0xDB, 0xFC));
    // Only an empty name counts as none. Two spaces are kept as given, and with the separator that
    // makes three spaces after the greeting.
    EXPECT_EQ(greetingAttributedText(QStringLiteral("  "), 18, morning).plainText(), QStringLiteral("Good morning   "));
    // Half the height up to a limit of 18: a height of 20 gives 10, while 50 would give 25 and is
    // held at 18.
    EXPECT_DOUBLE_EQ(QVGreetingBarView::cornerRadius(20), 10);
    EXPECT_DOUBLE_EQ(QVGreetingBarView::cornerRadius(50), 18);
}

TEST(HeroBubbles, VoicesAndChips)
{
    const struct {
        QVSpeaker speaker;
        QString name;
        quint32 light, dark;
    } rows[] = { { QVSpeaker::kip, QStringLiteral("Kip"), 0xE5484D, 0xF0595E },
        { QVSpeaker::mireva, QStringLiteral("Mireva"), 0xF1DBFC, 0xE8CDF8 },
        { QVSpeaker::ondine, QStringLiteral("Ondine"), 0xF2EFA2, 0xEDE99B },
        { QVSpeaker::korvin, QStringLiteral("Korvin"), 0x7FA8CC, 0x8FC6E6 } };
    ASSERT_EQ(allSpeakers().size(), 4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(voice(row.speaker), (QVChatVoice { row.name, row.light, row.dark }));
    }
    // The argument chooses the dark scheme: false takes the light value and true the dark one.
    EXPECT_EQ(voice(QVSpeaker::kip).color(false), QColor(0xE5, 0x48, 0x4D));
    EXPECT_EQ(voice(QVSpeaker::korvin).color(true), QColor(0x8F, 0xC6, 0xE6));
    // Side by side with a 94-point chip column, short and long names end on the same right edge.
    const auto kip = QVHeroMessage::layout(voice(QVSpeaker::kip), QStringLiteral("hi"), 94, 17, false, 400);
    const auto mireva = QVHeroMessage::layout(voice(QVSpeaker::mireva), QStringLiteral("hi"), 94, 17, false, 400);
    EXPECT_DOUBLE_EQ(kip.chip.right(), 94);
    EXPECT_DOUBLE_EQ(mireva.chip.right(), 94);
    EXPECT_DOUBLE_EQ(kip.text.left(), 94 + 12);
    // Without a column width and with the stacked flag set, the text goes under the chip, 6 below
    // its bottom edge.
    const auto stacked
        = QVHeroMessage::layout(voice(QVSpeaker::kip), QStringLiteral("hi"), std::nullopt, 17, true, 400);
    EXPECT_DOUBLE_EQ(stacked.text.top(), stacked.chip.bottom() + 6);
    // Long text wraps and is never cut.
    const auto longText = QVHeroMessage::layout(voice(QVSpeaker::kip),
        QString(400, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("wwww ")), 94, 17, false, 300);
    EXPECT_GT(longText.text.height(), 5 * 17);
    // A bar swings from 0.3 up to 1 and back in 1.05 s, with the peak halfway at 0.525 s. The
    // arguments are the bar's index and the time in seconds.
    EXPECT_DOUBLE_EQ(QVSpeakingBars::barScale(0, 0), 0.3);
    EXPECT_NEAR(QVSpeakingBars::barScale(0, 0.525), 1, 1e-9);
    EXPECT_NEAR(QVSpeakingBars::barScale(0, 1.05), 0.3, 1e-9);
    // At 0.2 s the third bar's delay isn't over, so it must rest at its lowest scale and not run
    // the wave backwards.
    EXPECT_DOUBLE_EQ(QVSpeakingBars::barScale(2, 0.2), 0.3) << "the third bar starts 0.24 s late";
}

// Read from the right, the chip stands right of its message and the message's label left of it.
TEST(HeroBubbles, MirroredWhenReadFromTheRight)
{
    for (const Qt::LayoutDirection direction : { Qt::LeftToRight, Qt::RightToLeft }) {
        SCOPED_TRACE(int(direction));
        ManualClock clock;
        QVHeroMessage message(voice(QVSpeaker::korvin), QStringLiteral("مرحبًا"), 88.0, std::nullopt, false, 17, false,
            nullptr, clock, clock);
        message.setLayoutDirection(direction);
        message.resize(400, message.heightForWidth(400));
        message.show();
        const auto* label = message.findChild<QLabel*>();
        ASSERT_TRUE(label);
        // layout knows nothing of the reading direction and answers as if read from the left. The
        // widget mirrors that result, so the same numbers serve both cases.
        const auto laid
            = QVHeroMessage::layout(voice(QVSpeaker::korvin), QStringLiteral("مرحبًا"), 88.0, 17, false, 400);
        if (direction == Qt::RightToLeft) {
            // QRect's right() is the last column inside, so adding 1 gives the true edge.
            // Mirroring turns a distance from the left into the same distance from the right: 400
            // − text.left().
            EXPECT_EQ(label->geometry().right() + 1, int(400 - laid.text.left()));
            EXPECT_LT(label->geometry().left(), 400 - 88 - 12);
        } else {
            EXPECT_EQ(label->geometry().left(), int(laid.text.left()));
        }
    }
}

TEST(HeroBubbles, RevealCycle)
{
    // Three lines, one per second: 1, 2, 3 bubbles, the whole exchange held 2.4 s, hidden 0.7 s.
    const struct {
        double t;
        int shown;
    } rows[]
        = { { 0, 1 }, { 0.99, 1 }, { 1, 2 }, { 2, 3 }, { 5.39, 3 }, { 5.4, 0 }, { 6.09, 0 }, { 6.1, 1 }, { 7.1, 2 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(HeroReveal::shownAt(row.t, 3, 1.0), row.shown);
    }
    // No lines: the cycle still runs with one.
    EXPECT_EQ(HeroReveal::shownAt(0.5, 0, 1.0), 1);
    EXPECT_EQ(HeroReveal::shownAt(3.5, 0, 1.0), 0);
    const auto entering = HeroReveal::lineState(1, 1.2, 3, 1.0);
    EXPECT_TRUE(entering.shown);
    EXPECT_NEAR(entering.since, 0.2, 1e-9);
    const auto leaving = HeroReveal::lineState(0, 5.5, 3, 1.0);
    EXPECT_FALSE(leaving.shown);
    EXPECT_NEAR(leaving.since, 0.1, 1e-9);
}

TEST(HeroBubbles, NamesReplaceSpeakersByPosition)
{
    ManualClock clock;
    QVHeroConversation conversation(
        { { QVSpeaker::kip, QStringLiteral("a") }, { QVSpeaker::mireva, QStringLiteral("b") },
            { QVSpeaker::ondine, QStringLiteral("c") } },
        1.0, 0, 17, QStringList { QStringLiteral("Tu"), QStringLiteral("Quenvale") }, nullptr, clock, clock);
    EXPECT_EQ(conversation.voiceOf(0).name, QStringLiteral("Tu"));
    EXPECT_EQ(conversation.voiceOf(1).name, QStringLiteral("Quenvale"));
    // There are three lines but two names, so the last name is repeated for the third. Only the
    // name is replaced: the colour checked next is still the speaker's own.
    EXPECT_EQ(conversation.voiceOf(2).name, QStringLiteral("Quenvale"));
    EXPECT_EQ(conversation.voiceOf(2).bgLight, 0xF2EFA2u);
    conversation.resize(480, 300);
    conversation.show();
    EXPECT_EQ(conversation.shown(), 1);
    // At one line per second the third bubble is due at 2 s, and the extra 100 ms steps clear of
    // the boundary.
    clock.advance(std::chrono::milliseconds(2100));
    EXPECT_EQ(conversation.shown(), 3);
    conversation.hide();
}

TEST(HeroBubbles, NoNamesOrABadPaceKeepTheCycleSound)
{
    ManualClock clock;
    const QList<QVHeroConversation::Line> lines { { QVSpeaker::kip, QStringLiteral("a") },
        { QVSpeaker::ondine, QStringLiteral("b") } };
    // An empty list of names would leave no last name to repeat: the speakers keep their own.
    QVHeroConversation unnamed(lines, 1.0, 0, 17, QStringList {}, nullptr, clock, clock);
    EXPECT_EQ(unnamed.voiceOf(1).name, QStringLiteral("Ondine"));
    // NaN is listed apart from the others because every ordered comparison with it is false, so a
    // plain test for a pace of zero or less would let it through.
    for (double pace : { -1.0, std::nan(""), 0.0 }) {
        SCOPED_TRACE(pace);
        QVHeroConversation conversation(lines, pace, 0, 17, std::nullopt, nullptr, clock, clock);
        EXPECT_EQ(conversation.shown(), 2) << "without a wait every bubble shows at once";
        // The height must stay usable for the bad paces too, since a layout asks for it whether or
        // not the bubbles are animated.
        EXPECT_GT(conversation.heightForWidth(400), 0);
    }
}
