/*
 * Checks a sixteen-second looping film at chosen instants, from the bare timeline up to the widget
 * that explains it. Step, frame, voice level and card key are asked for by time, some with a size
 * or a language, so those tests need no widget. The view tests either set a moment with apply() or
 * let a ManualClock drive the ticker, which runs only once the view is shown. On top sits the
 * explainer, whose legend follows the step the film reports through the event queue, so those
 * checks wait for the step to arrive.
 */
#include "onboarding/showcase/AgenticDemoView.h"
#include "onboarding/showcase/AgenticModeAnimation.h"

#include "agent/hud/AgentHUDView.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotchedScreen.h"
#include "support/ManualClock.h"
#include "ShowcaseTestSupport.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include "support/DesktopTestHelpers.h"

#include <gtest/gtest.h>

using AgenticDemoTimeline::Step;

namespace {
// Passed to frameAt() as the card's full size: the growing card at 4.55 s must be narrower than
// 400, and the listening one at 7.0 s must measure exactly 400 × 150.
const QSizeF card(400, 150);
}

TEST(AgentFilmTimeline, StepBoundaries)
{
    // A boundary belongs to the step that begins there: 2.999 is still works, 3 is notch. Works
    // and notch each come twice in a loop, since 11.05 ends the reply with works again and 11.9 is
    // notch again.
    const struct {
        double t;
        Step step;
    } rows[] = { { 0, Step::works }, { 2.999, Step::works }, { 3, Step::notch }, { 6, Step::reply },
        { 11.0499, Step::reply }, { 11.05, Step::works }, { 11.9, Step::notch }, { 15.99, Step::notch } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(AgenticDemoTimeline::step(row.t), row.step);
    }
    // 2 is the last valid raw value; one past it gives nullopt instead of a step.
    EXPECT_EQ(AgenticDemoTimeline::stepFromRaw(2), Step::reply);
    EXPECT_EQ(AgenticDemoTimeline::stepFromRaw(3), std::nullopt);
}

TEST(AgentFilmScene, MomentsOfTheLoop)
{
    using namespace AgenticDemoScene;
    const auto start = frameAt(0, card);
    EXPECT_FALSE(start.wings);
    EXPECT_FALSE(start.card);
    EXPECT_EQ(start.pointer, QPointF(1010, 740));
    // The blackout is full here and again at 15.9, so the jump from the end of the loop to its
    // start happens in the dark.
    EXPECT_DOUBLE_EQ(start.blackout, 1);

    const auto opening = frameAt(3.3, card);
    // ASSERT, not EXPECT: the optional is dereferenced next, and a failed EXPECT would carry on
    // into an empty one.
    ASSERT_TRUE(opening.wings);
    EXPECT_GT(opening.wings->frame.width(), 281) << "the wings overshoot";
    EXPECT_EQ(opening.wings->alert, NotchAlert::question);
    EXPECT_FALSE(opening.card);
    ASSERT_TRUE(frameAt(3.6, card).wings);
    EXPECT_DOUBLE_EQ(frameAt(3.6, card).wings->frame.width(), 281);
    // (1280 - 281) / 2 is 499.5, which std::round takes up to 500, so the settled wings start on a
    // whole pixel.
    EXPECT_DOUBLE_EQ(frameAt(3.6, card).wings->frame.x(), std::round((1280 - 281) / 2.0));

    const auto growing = frameAt(4.55, card);
    ASSERT_TRUE(growing.card);
    // The card takes the place of the wings. Its content stays invisible while it grows: alpha 0
    // at 4.55, above 0.99 by 4.8.
    EXPECT_FALSE(growing.wings);
    EXPECT_DOUBLE_EQ(growing.card->contentAlpha, 0);
    EXPECT_LT(growing.card->frame.width(), card.width());
    EXPECT_GT(frameAt(4.8, card).card->contentAlpha, 0.99);

    const auto listening = frameAt(7.0, card);
    EXPECT_TRUE(listening.listening);
    EXPECT_GT(listening.level, 0);
    EXPECT_DOUBLE_EQ(listening.optionBadge, 1);
    EXPECT_EQ(listening.card->frame.size(), card);

    const auto click = frameAt(10.2, card);
    EXPECT_EQ(click.front, QStringLiteral("Terminal"));
    EXPECT_TRUE(click.claudeActive);
    ASSERT_EQ(click.rings.size(), 1);
    EXPECT_GT(click.rings[0].radius, 8);
    EXPECT_EQ(menus(click.front).first(), QStringLiteral("Shell"));
    EXPECT_EQ(menus(QStringLiteral("Files")).first(), QStringLiteral("File"));

    const auto closing = frameAt(10.8, card);
    ASSERT_TRUE(closing.card);
    // On the way out the content goes first: at 10.8 the card is still there with alpha 0, and by
    // 10.92 it is gone.
    EXPECT_DOUBLE_EQ(closing.card->contentAlpha, 0);
    EXPECT_FALSE(frameAt(10.92, card).card);
    EXPECT_FALSE(frameAt(11.5, card).card);

    const auto done = frameAt(12.0, card);
    ASSERT_TRUE(done.wings);
    EXPECT_EQ(done.wings->alert, NotchAlert::done);
    EXPECT_EQ(done.front, QStringLiteral("Files"));
    EXPECT_NEAR(frameAt(15.9, card).blackout, 1, 1e-9);
    EXPECT_DOUBLE_EQ(frameAt(8.0, card).blackout, 0);
}

TEST(AgentFilmScene, VoiceLevelAndBadges)
{
    using namespace AgenticDemoScene;
    EXPECT_EQ(voiceLevel(5.99), 0.0f);
    // The voice covers only part of the reply step: it is silent just before 6 and again at 8.2,
    // although the step lasts until 11.05.
    EXPECT_EQ(voiceLevel(8.2), 0.0f);
    EXPECT_GT(voiceLevel(7.0), 0.0f);
    EXPECT_LE(voiceLevel(7.0), 1.0f);
    EXPECT_DOUBLE_EQ(frameAt(5.9, card).optionBadge, 0);
    EXPECT_DOUBLE_EQ(frameAt(8.4, card).optionBadge, 0);
    EXPECT_DOUBLE_EQ(frameAt(10.6, card).returnBadge, 1);
    EXPECT_NEAR(frameAt(11.1, card).returnBadge, 0, 1e-9);
    // A press shrinks the pointer by up to 12 %.
    EXPECT_NEAR(frameAt(10.15, card).pointerScale, 1.35 * 0.88, 1e-9);
    EXPECT_DOUBLE_EQ(frameAt(9.0, card).pointerScale, 1.35);
    // The key joins a flag and the language code. The flag is false at 9.5 and true at 9.7, the
    // moment at which the view test finds the reply in the card.
    EXPECT_EQ(cardKey(9.7, QStringLiteral("it")), QStringLiteral("true-it"));
    EXPECT_EQ(cardKey(9.5, QStringLiteral("en")), QStringLiteral("false-en"));
}

// apply() puts the view at a moment without show() or a ticker, so moments can be visited in any
// order, even back from 12.0 to 9.7.
TEST(AgentFilmView, ShowsEachMomentAndReportsSteps)
{
    ManualClock clock;
    AgenticDemoView view(nullptr, UserDefaults::standard(), clock, clock);
    view.resize(640, 400);
    QList<Step> steps;
    QObject::connect(&view, &AgenticDemoView::stepReached, [&](Step s) { steps << s; });
    view.apply(7.0);
    EXPECT_TRUE(view.card().notchListening());
    // The listening card draws its wave: seven bars at its top right, never past its edge.
    const QList<QRectF> wave = view.card().listeningWaveBars();
    ASSERT_EQ(wave.size(), 7);
    EXPECT_LE(wave.last().right(), view.card().width());
    EXPECT_GT(wave.first().left(), view.card().width() / 2.0);
    EXPECT_TRUE(view.frame().card);
    view.apply(9.7);
    EXPECT_TRUE(view.cardKey().startsWith(QStringLiteral("true-")));
    ASSERT_TRUE(view.card().render().reply);
    EXPECT_EQ(view.card().render().reply->text, demoAnswer);
    EXPECT_GE(view.cardSize().width(), 345);
    EXPECT_TRUE(view.card().listeningWaveBars().isEmpty()) << "no wave once the answer is typed";
    view.apply(10.2);
    EXPECT_TRUE(view.claude().active());
    view.apply(10.3);
    // Four moments have been applied by now, 7.0, 9.7, 10.2 and 10.3, all inside the reply step. A
    // step is reported only when it changes, so the list holds one entry.
    EXPECT_EQ(steps, QList<Step>({ Step::reply }));
    view.apply(12.0);
    // Going straight from 10.3 to 12.0 jumps over the works step that begins at 11.05; only the
    // step of the applied moment is reported.
    EXPECT_EQ(steps, QList<Step>({ Step::reply, Step::notch }));
    {
        // The time is one already shown above, so a key that followed the time alone would miss
        // the change of language.
        ScopedLanguage italian(QStringLiteral("it"));
        view.apply(9.7);
        EXPECT_EQ(view.cardKey(), QStringLiteral("true-it"));
    }
}

TEST(AgentFilmView, RunsOnlyWhileShown)
{
    ManualClock clock;
    AgenticDemoView view(nullptr, UserDefaults::standard(), clock, clock);
    view.resize(640, 400);
    view.refresh();
    EXPECT_FALSE(view.isTicking()) << "not shown: no ticker";
    view.show();
    ASSERT_TRUE(view.isTicking());
    clock.advance(std::chrono::milliseconds(16));
    const double afterOne = view.clock();
    EXPECT_NEAR(afterOne, 0.016, 1e-6);
    // The film follows the clock's time, beat by beat.
    clock.advance(std::chrono::milliseconds(1600));
    // The tolerance is a little wider than one 16 ms step.
    EXPECT_NEAR(view.clock() - afterOne, 1.6, 0.02);
    view.hide();
    EXPECT_FALSE(view.isTicking());
    const double stopped = view.clock();
    // The half second spent hidden must not be added to the film's time.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_DOUBLE_EQ(view.clock(), stopped);
    view.show();
    clock.advance(std::chrono::milliseconds(16));
    EXPECT_GT(view.clock(), stopped) << "continues from where it stopped";
    // A frozen moment stops the film on that frame.
    view.frozenTime = 7.0;
    // The moment is assigned to a plain field, so refresh() follows to bring the view to it.
    view.refresh();
    EXPECT_FALSE(view.isTicking());
    EXPECT_DOUBLE_EQ(view.frame().t, 7.0);
}

TEST(AgentFilmView, LoopWrapsAtSixteenSeconds)
{
    ManualClock clock;
    AgenticDemoView view(nullptr, UserDefaults::standard(), clock, clock);
    view.show();
    // 490 ticks of 1/30 s make 16.333 s, so after one wrap the film stands at 10/30 = 0.333: the
    // remainder is carried over, not reset to 0. The manual clock is not advanced, so these calls
    // alone move the film.
    for (int i = 0; i < 16 * 30 + 10; ++i)
        view.tick(1.0 / 30);
    EXPECT_GE(view.clock(), 0);
    EXPECT_LT(view.clock(), 16);
    EXPECT_NEAR(view.clock(), 10.0 / 30, 1e-6);
}

TEST(AgentModeExplainer, LegendFollowsTheFrozenMomentOrTheClock)
{
    // A frozen time wins over the step passed beside it: 7.0 gives reply although works is handed
    // in. Only without a frozen time does the second argument count.
    EXPECT_EQ(AgenticModeAnimation::shownStep(7.0, Step::works), Step::reply);
    EXPECT_EQ(AgenticModeAnimation::shownStep(4.6, Step::works), Step::notch);
    EXPECT_EQ(AgenticModeAnimation::shownStep(std::nullopt, Step::reply), Step::reply);
    ScopedLanguage english(QStringLiteral("en"));
    const auto items = AgenticModeAnimation::legend(Step::reply, false);
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items[0].active);
    EXPECT_TRUE(items[2].active);
    EXPECT_EQ(items[0].text, QStringLiteral("Your agent works in the terminal"));
    // The second step names the notch only where a notch home exists, the program otherwise.
    EXPECT_EQ(AgenticModeAnimation::legend(Step::notch, true)[1].text,
        QStringLiteral("The notch tells you when it's done or needs you"));
    EXPECT_EQ(AgenticModeAnimation::legend(Step::notch, false)[1].text,
        QStringLiteral("Quenvale tells you when it's done or needs you"));
    ScopedLanguage italian(QStringLiteral("it"));
    EXPECT_EQ(
        AgenticModeAnimation::legend(Step::works, false)[0].text, QStringLiteral("L'agente lavora nel terminale"));
}

TEST(AgentModeExplainer, TheClockHearsTheFilmOnTheMainQueue)
{
    ManualClock clock;
    AgenticModeAnimation explainer(std::make_shared<FakeNotchedScreen>(), nullptr, UserDefaults::standard(), clock, clock);
    EXPECT_EQ(explainer.clock().step(), Step::works);
    explainer.film().apply(4.0);
    // Never inside the beat: the step arrives once the queue runs.
    EXPECT_EQ(explainer.clock().step(), Step::works);
    EXPECT_TRUE(waitFor([&] { return explainer.clock().step() == Step::notch; }, 2000));
    // Two explainers run independent films.
    AgenticModeAnimation other(std::make_shared<FakeNotchedScreen>(), nullptr, UserDefaults::standard(), clock, clock);
    other.film().apply(7.0);
    EXPECT_TRUE(waitFor([&] { return other.clock().step() == Step::reply; }, 2000));
    // The other film has reached reply by now; a step shared between the two would have moved this
    // one off notch.
    EXPECT_EQ(explainer.clock().step(), Step::notch);
    EXPECT_EQ(explainer.sizeHint().width(), 640);
}

// In a column narrower than the legend the legend takes the column's width and wraps onto more lines;
// the film keeps its 512 × 320 until the column is narrower than the film, then shrinks in proportion.
TEST(AgentModeExplainer, LaysOutAtTheWidthItIsGiven)
{
    ScopedLanguage english(QStringLiteral("en"));
    // The legend is as wide as the column but at most 640. The film keeps its ratio of 512 : 320 =
    // 1.6, so a column of 448 gives 448 / 1.6 = 280 and one of 400 gives 250.
    const struct {
        double width;
        double legend;
        QSizeF film;
    } rows[] = { { 760, 640, { 512, 320 } }, { 640, 640, { 512, 320 } }, { 560, 560, { 512, 320 } },
        { 448, 448, { 448, 280 } }, { 400, 400, { 400, 250 } } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        const auto layout = AgenticModeAnimation::layoutFor(row.width, false);
        EXPECT_EQ(layout.legendWidth, row.legend);
        EXPECT_EQ(layout.film.size(), row.film);
        // Both centred in the width, the film always inside it.
        EXPECT_NEAR(layout.legendLeft, (row.width - row.legend) / 2, 0.5);
        EXPECT_NEAR(layout.film.center().x(), row.width / 2, 0.5);
        EXPECT_GE(layout.film.left(), 0);
        EXPECT_LE(layout.film.right(), row.width);
        EXPECT_DOUBLE_EQ(layout.legendTop, layout.film.bottom() + 16);
    }
    // Narrower legends wrap, so they are never shorter.
    EXPECT_GE(AgenticModeAnimation::layoutFor(400, false).legendHeight,
        AgenticModeAnimation::layoutFor(560, false).legendHeight);
    // Strictly taller here: at 400 the English texts must really take more lines than at 640.
    EXPECT_GT(AgenticModeAnimation::layoutFor(400, false).legendHeight,
        AgenticModeAnimation::layoutFor(640, false).legendHeight);

    // A layout narrower than 640 gives it that width and the height that width needs.
    ManualClock clock;
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent: addWidget() hands it to the column, which deletes it. The clock is
    // declared before the column and is therefore destroyed after the explainer that was given it.
    auto* explainer = new AgenticModeAnimation(
        std::make_shared<FakeNotchedScreen>(), nullptr, UserDefaults::standard(), clock, clock);
    layout->addWidget(explainer);
    // A window cannot be made narrower than the minimum its layout asks for, so a minimum of 640
    // would defeat the resize to 520.
    EXPECT_LT(column.minimumSizeHint().width(), 640);
    column.resize(520, 900);
    column.show();
    // Lays out at once instead of waiting for the event loop, so the geometry read below is final.
    layout->activate();
    EXPECT_EQ(explainer->width(), 520);
    EXPECT_GE(explainer->height(), explainer->heightForWidth(520));
    EXPECT_GE(explainer->heightForWidth(520), explainer->heightForWidth(640));
    // At 520 the film still has its full width of 512, with 4 left over on each side.
    EXPECT_EQ(explainer->film().geometry(), AgenticModeAnimation::layoutFor(520, false).film.toRect());
}

TEST(AgentModeExplainer, LegendItemsEaseIntoTheirNewLook)
{
    EXPECT_DOUBLE_EQ(AgenticModeAnimation::activeAmount(true, false, 0), 0);
    // Halfway through the 0.2 s change, 1 - (1 - 0.5)² = 0.75: quick at first, slow at the end. An
    // item losing its active look mirrors this with 1 - 0.75 = 0.25.
    EXPECT_NEAR(AgenticModeAnimation::activeAmount(true, false, 0.1), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(AgenticModeAnimation::activeAmount(true, false, 0.2), 1);
    EXPECT_NEAR(AgenticModeAnimation::activeAmount(false, true, 0.1), 0.25, 1e-9);
    // Active before and after means there is nothing to ease, so the amount is 1 even in the
    // middle of the 0.2 s.
    EXPECT_DOUBLE_EQ(AgenticModeAnimation::activeAmount(true, true, 0.05), 1);
    // A still frame shows the final look at once.
    EXPECT_DOUBLE_EQ(AgenticModeAnimation::activeAmount(true, false, -1), 1);
}
