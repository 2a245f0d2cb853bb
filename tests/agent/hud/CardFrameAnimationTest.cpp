// The card's frame animation: time-based steps, easing, widening, pixel alignment, the notch card's
// top snap and the dropped-frame report.
#include "HudTestSupport.h"
#include "core/SettingsKeys.h"

#include "agent/hud/AgentHUDView.h"
#include "agent/hud/CardFrameAnimation.h"
#include "agent/hud/HUDCardPresenter.h"
#include "overlay/ScreenSpace.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/FakeCardPlacement.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

TEST(CardFrameAnimation, ZeroDurationEndsAtTheTargetOnTheFirstTick)
{
    CardFrameAnimation animation(QRectF(0, 0, 100, 20), QRectF(10, 30, 300, 120), 0, nullptr);
    const auto frame = animation.step(1.0 / 60);
    EXPECT_TRUE(frame.finished);
    EXPECT_EQ(frame.rect, QRectF(10, 30, 300, 120));
}

TEST(CardFrameAnimation, FrameFollowsTimeNotTicks)
{
    CardFrameAnimation coarse(QRectF(0, 0, 100, 100), QRectF(100, 0, 200, 100), 1, nullptr);
    CardFrameAnimation fine(QRectF(0, 0, 100, 100), QRectF(100, 0, 200, 100), 1, nullptr);
    const auto one = coarse.step(0.25);
    CardFrameAnimation::Frame many;
    for (int i = 0; i < 5; ++i)
        many = fine.step(0.05);
    EXPECT_EQ(one.rect, many.rect);
    EXPECT_EQ(one.rect, QRectF(25, 0, 125, 100));
}

// An overshooting ease past 1 widens the card on both sides by widen × (k − 1).
TEST(CardFrameAnimation, OvershootWidensBothSides)
{
    CardFrameAnimation animation(
        QRectF(0, 0, 100, 50), QRectF(0, 0, 200, 50), 1, [](double t) { return t < 1 ? 1.1 : 1.0; }, 40);
    const auto frame = animation.step(0.5);
    // Interpolated width 100 + 1.1 × 100 = 210, then 4 pt on each side.
    EXPECT_DOUBLE_EQ(frame.rect.width(), 218);
    EXPECT_DOUBLE_EQ(frame.rect.left(), -4);
    CardFrameAnimation plain(
        QRectF(0, 0, 100, 50), QRectF(0, 0, 200, 50), 1, [](double) { return 1.1; }, 0);
    EXPECT_DOUBLE_EQ(plain.step(0.5).rect.width(), 210);
}

TEST(CardFrameAnimation, PixelAlignmentAndTopSnap)
{
    struct Row {
        const char* name;
        std::optional<double> top;
        QRectF rect;
        double scale;
        QRectF expected;
    };
    const Row rows[] = {
        { "halves at scale 2", std::nullopt, QRectF(10.3, 20.2, 100.4, 50.1), 2, QRectF(10.5, 20, 100, 50.5) },
        { "whole points at scale 1", std::nullopt, QRectF(10.6, 20.4, 100.2, 50), 1, QRectF(11, 20, 100, 50) },
        { "scale 0 counts as 1", std::nullopt, QRectF(0.4, 0.4, 10, 10), 0, QRectF(0, 0, 10, 10) },
        { "top pins the top edge", 900.0, QRectF(10, 840, 100, 55), 1, QRectF(10, 845, 100, 55) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixelAlignedRect(row.top, row.rect, row.scale), row.expected);
    }
    // 5 pt below the screen's top is pinned to it; 7 pt is left where it is; a bar card never is.
    EXPECT_EQ(topSnap(900.0, QRectF(0, 795, 10, 100)), 900.0);
    EXPECT_EQ(topSnap(900.0, QRectF(0, 793, 10, 100)), std::nullopt);
    EXPECT_EQ(topSnap(std::nullopt, QRectF(0, 800, 10, 100)), std::nullopt);
}

TEST(CardFrameAnimation, DroppedFramesAreReportedAboveTwentyFiveMilliseconds)
{
    struct Row {
        const char* name;
        QList<double> ticks;
        std::optional<QString> report;
    };
    const Row rows[] = {
        { "smooth", { 0.016, 0.024, 0.016 }, std::nullopt },
        { "one long tick", { 0.016, 0.030, 0.016 },
            QStringLiteral("scatto: card prova 100→300: 3 battiti, peggiore 30.0 ms, sopra 20 ms: 1") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CardFrameAnimation animation(QRectF(0, 0, 100, 10), QRectF(0, 0, 300, 10), 10, nullptr);
        for (const double tick : row.ticks)
            animation.step(tick);
        EXPECT_EQ(animation.droppedFrameReport(QStringLiteral("prova")), row.report);
    }
}

TEST(CardFrameAnimation, Easings)
{
    EXPECT_DOUBLE_EQ(CardFrameAnimation::quarticEaseInOut(0.5), 0.5);
    EXPECT_DOUBLE_EQ(CardFrameAnimation::quarticEaseInOut(0.25), 8 * std::pow(0.25, 4));
    EXPECT_DOUBLE_EQ(CardFrameAnimation::easeOutQuint(1), 1);
    EXPECT_DOUBLE_EQ(CardFrameAnimation::easeOutQuint(0.5), 1 - std::pow(0.5, 5));
    EXPECT_GT(CardFrameAnimation::barSpring(0.5), 1) << "the bar card's spring overshoots";
}

// The card grows out of the bar, its content fading in late, and folds back into it on close; the
// steps come from the display ticker on the virtual clock.
TEST(CardPresenterMovement, OpensOutOfTheBarAndClosesIntoIt)
{
    ManualClock clock;
    const QRectF bar(600, 20, 120, 30);
    const QRectF card(560, 62, 300, 96);
    auto place = std::make_shared<FakeCardPlacement>();
    place->bar = [bar](const QRectF&) { return bar; };
    place->dest = [card](QSizeF) { return card; };
    place->born = AgentCardPlacement::Birth { [](double t) { return t; }, 0.5 };
    HUDCardPresenter presenter(UserDefaults::standard(), QStringLiteral("prova"), place, clock, clock);
    QStringList events;
    QObject::connect(&presenter, &HUDCardPresenter::barTakenOver, [&] { events << QStringLiteral("bar hidden"); });
    QObject::connect(&presenter, &HUDCardPresenter::opened, [&] { events << QStringLiteral("opened"); });
    QObject::connect(&presenter, &HUDCardPresenter::closed, [&] { events << QStringLiteral("closed"); });
    QStringList phases;
    QObject::connect(
        &presenter, &HUDCardPresenter::frameStepped, [&](const QString& phase, double) { phases << phase; });

    AgentHUDRender render = AgentHUDRender::hidden();
    render.isVisible = true;
    render.body = QStringLiteral("Bash: npm test");
    presenter.present(render);
    ASSERT_TRUE(presenter.panelVisible());
    EXPECT_TRUE(presenter.animating());
    EXPECT_EQ(presenter.cardFrame(), bar);
    EXPECT_EQ(events, QStringList { QStringLiteral("bar hidden") });
    clock.advance(250ms);
    const QRectF middle = presenter.cardFrame();
    EXPECT_GT(middle.width(), bar.width());
    EXPECT_LT(middle.width(), card.width());
    clock.advance(400ms);
    EXPECT_FALSE(presenter.animating());
    EXPECT_EQ(presenter.cardFrame(), card);
    EXPECT_EQ(phases.last(), QStringLiteral("fine"));
    EXPECT_EQ(events, (QStringList { QStringLiteral("bar hidden"), QStringLiteral("opened") }));

    bool completed = false;
    presenter.close([&] { completed = true; }, std::nullopt);
    EXPECT_TRUE(presenter.closing());
    presenter.close([] { FAIL() << "a second close while closing is ignored"; }, std::nullopt);
    clock.advance(200ms);
    EXPECT_TRUE(presenter.panelVisible());
    clock.advance(300ms);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(presenter.panelVisible());
    EXPECT_FALSE(presenter.closing());
    EXPECT_EQ(presenter.cardFrame(), bar);
    EXPECT_EQ(events.last(), QStringLiteral("closed"));
}

// A card updated while it still grows out of the bar (the pointer on it, a new text) is opened once the movement
// that took over ends: its shortcut and hover wait for that; a card closed while it grows never is.
TEST(CardPresenterMovement, AnUpdateDuringTheBirthStillOpensTheCardOnce)
{
    struct Row {
        const char* name;
        QSizeF updated; // the card's size after the update (none: closed instead)
    };
    const Row rows[] = {
        { "grows", QSizeF(300, 160) },
        { "shrinks", QSizeF(300, 60) },
        { "closed", QSizeF() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        auto place = std::make_shared<FakeCardPlacement>();
        place->bar = [](const QRectF&) { return QRectF(600, 20, 120, 30); };
        QSizeF size(300, 96);
        place->dest = [&size](QSizeF) { return QRectF(QPointF(560, 62), size); };
        HUDCardPresenter presenter(UserDefaults::standard(), QStringLiteral("prova"), place, clock, clock);
        int opened = 0;
        QObject::connect(&presenter, &HUDCardPresenter::opened, [&] { ++opened; });
        AgentHUDRender render = AgentHUDRender::hidden();
        render.isVisible = true;
        render.body = QStringLiteral("Bash: npm test");
        presenter.present(render);
        clock.advance(200ms);
        ASSERT_TRUE(presenter.animating());
        if (row.updated.isEmpty()) {
            presenter.close(nullptr, std::nullopt);
        } else {
            size = row.updated;
            presenter.present(render);
        }
        EXPECT_EQ(opened, 0) << "told opened before the card has grown";
        clock.advance(2s);
        EXPECT_FALSE(presenter.animating());
        EXPECT_EQ(opened, row.updated.isEmpty() ? 0 : 1);
        if (!row.updated.isEmpty())
            EXPECT_EQ(presenter.cardFrame(), QRectF(QPointF(560, 62), row.updated));
        // The next present updates the open card (nothing opens again) or opens the closed one.
        presenter.present(render);
        clock.advance(2s);
        EXPECT_EQ(opened, 1);
    }
}
} // namespace

namespace {
TEST(CardCloseMorph, ProgressAndFadeAtTheirMoments)
{
    const AgentHUDView::CloseMorph from { 0, 1, 320, QRectF(14, 6, 16, 16), 32 };
    struct Row {
        double t;
        double p;
        double fade;
    };
    const Row rows[] = { { -0.1, 0, 1 }, { 0.175, 8 * std::pow(0.175, 4), 0.5 }, { 0.35, 8 * std::pow(0.35, 4), 0 },
        { 0.5, 0.5, 0 }, { 1, 1, 0 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        const auto morph = AgentHUDView::CloseMorph::at(row.t, from);
        EXPECT_NEAR(morph.p, row.p, 1e-9);
        EXPECT_NEAR(morph.fade, row.fade, 1e-9);
        EXPECT_EQ(morph.frozenWidth, 320);
        EXPECT_EQ(morph.brandTo, from.brandTo);
        EXPECT_EQ(morph.toHeight, 32);
    }
    EXPECT_NEAR(AgentHUDView::CloseMorph::at(0.175, from).p, 0.0075, 0.0001);
}

// The header's logo flies from its place in the card into the bar's logo: at the end, on a view the
// size of the bar, it covers exactly the bar's logo rectangle.
TEST(CardCloseMorph, LogoFliesIntoTheBarsLogo)
{
    const QRectF brand(14, 6, 20, 20); // y-up in the 32 pt bar
    const double logoWidth = 18;
    AgentHUDView::CloseMorph morph { 0, 1, 400, brand, 32 };
    const QRectF card(0, 0, 400, 150);
    const double top = 150 - 11;
    EXPECT_EQ(morph.logoRect(card, top, logoWidth), QRectF(16, 12, logoWidth, 22));
    morph.p = 0.5;
    EXPECT_EQ(morph.logoRect(card, top, logoWidth), QRectF(15, 9, 19, 21));
    morph.p = 1;
    EXPECT_EQ(morph.logoRect(QRectF(0, 0, 200, 32), 32 - 11, logoWidth), QRectF(14, 32 - 26, 20, 20));
    // Without the bar's logo it stays in its header place.
    morph.brandTo.reset();
    EXPECT_EQ(morph.logoRect(card, top, logoWidth), QRectF(16, 12, logoWidth, 22));
}

// A notch card folding into the bar keeps its content laid out at the width it had, fades it out in
// the first 35 % of the movement, and drops the morph at the end; a bar card has no morph.
TEST(CardCloseMorph, NotchCardFreezesItsContentWhileItFolds)
{
    for (const bool notch : { true, false }) {
        SCOPED_TRACE(notch ? "notch card" : "bar card");
        ManualClock clock;
        auto place = std::make_shared<FakeCardPlacement>();
        place->notch = notch;
        place->bar = [](const QRectF&) { return QRectF(600, 868, 200, 32); };
        place->dest = [](QSizeF size) { return QRectF(QPointF(550, 900 - size.height()), size); };
        HUDCardPresenter presenter(UserDefaults::standard(), QStringLiteral("prova"), place, clock, clock);
        AgentHUDRender render = AgentHUDRender::hidden();
        render.isVisible = true;
        render.body = QStringLiteral("Bash: npm test");
        presenter.present(render);
        clock.advance(1s);
        AgentHUDView* view = presenter.cardView();
        const double width = view->width();
        presenter.close(nullptr, std::nullopt);
        clock.advance(100ms);
        if (notch) {
            ASSERT_TRUE(view->closeMorph().has_value());
            EXPECT_EQ(view->closeMorph()->frozenWidth, width);
            EXPECT_LT(view->closeMorph()->fade, 1);
        } else {
            EXPECT_FALSE(view->closeMorph().has_value());
        }
        clock.advance(1s);
        EXPECT_FALSE(presenter.panelVisible());
        EXPECT_FALSE(view->closeMorph().has_value());
    }
}
} // namespace

namespace {
// With the edge diagnostics on, a notch card whose top edge leaves the screen's says so on every
// frame; one within the snap distance stays glued to it; the way the panel left is logged.
TEST(CardEdgeDiagnostics, NotchCardTopEdgeStaysOnTheScreenEdge)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::bordoDiag, true);
    const QList<QVScreenBox> boxes = ScreenSpace::screenBoxes();
    ASSERT_FALSE(boxes.isEmpty());
    const double top = boxes.first().frame.bottom();
    const double middle = boxes.first().frame.center().x();
    struct Row {
        const char* name;
        double below;
        bool off;
    };
    const Row rows[] = { { "hanging from the edge", 0, false }, { "snapped from 4 pt below", 4, false },
        { "10 pt below", 10, true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LogMark mark;
        ManualClock clock;
        auto place = std::make_shared<FakeCardPlacement>();
        place->notch = true;
        place->bar = [&](const QRectF&) { return QRectF(middle - 100, top - 32, 200, 32); };
        place->dest = [&](QSizeF size) {
            return QRectF(middle - size.width() / 2, top - size.height() - row.below, size.width(), size.height());
        };
        HUDCardPresenter presenter(UserDefaults::standard(), QStringLiteral("bordo"), place, clock, clock);
        AgentHUDRender render = AgentHUDRender::hidden();
        render.isVisible = true;
        render.body = QStringLiteral("Bash: npm test");
        presenter.present(render);
        clock.advance(1s);
        const QString log = mark.since();
        EXPECT_EQ(log.contains(QStringLiteral("BORDO SCOSTATO (corsa)")), row.off) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("BORDO SCOSTATO (sagoma corsa)")), row.off);
        // Every frame writes its line: the panel ordered in, each step and the end.
        EXPECT_TRUE(log.contains(QStringLiteral(" bordo fronte raw=0.000 pannello=[")));
        EXPECT_TRUE(log.contains(QStringLiteral(" bordo corsa raw=")));
        EXPECT_TRUE(log.contains(QStringLiteral(" bordo fine raw=1.000 pannello=[")));
        EXPECT_TRUE(log.contains(QStringLiteral("maschera=[")));
        presenter.close(nullptr, std::nullopt);
        clock.advance(1s);
        EXPECT_TRUE(mark.since().contains(QStringLiteral(" bordo via chiusa")));
    }
    removeSetting(UserDefaults::standard(), SettingsKeys::bordoDiag);
}
} // namespace
