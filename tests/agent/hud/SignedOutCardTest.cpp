// The hint card beside the bar: its countdown on a virtual clock, the pause under the pointer, and
// which clicks sign in or close it.
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDView.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/SignedOutCard.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenSpace.h"
#include "platform/UserDefaults.h"
#include "support/FakeCardPlacement.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

struct HintCard : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<FakeCardPlacement> place = [] {
        auto placement = std::make_shared<FakeCardPlacement>();
        placement->bar = [](const QRectF&) { return QRectF(); };
        placement->dest = [](QSizeF size) { return QRectF(QPointF(100, 100), size); };
        return placement;
    }();
    SignedOutCard card { UserDefaults::standard(), place, clock, clock };
    QStringList events;

    HintCard()
    {
        QObject::connect(&card, &SignedOutCard::signInRequested, [this] { events.append(QStringLiteral("sign in")); });
        QObject::connect(&card, &SignedOutCard::barTakenOver, [this] { events.append(QStringLiteral("bar hidden")); });
        QObject::connect(&card, &SignedOutCard::closed, [this] { events.append(QStringLiteral("bar back")); });
    }
    [[nodiscard]] double ring() const { return card.presenter().cardView()->render().ringProgress; }
    void beat(std::chrono::milliseconds by)
    {
        for (auto left = by; left > 0ms; left -= SignedOutCard::ringInterval)
            clock.advance(std::min(left, std::chrono::milliseconds(SignedOutCard::ringInterval)));
    }
};

TEST_F(HintCard, WelcomeCountsDownNineSecondsAndPausesUnderThePointer)
{
    card.show(QVHintKind::benvenuto());
    ASSERT_TRUE(card.visible());
    EXPECT_EQ(events, QStringList { QStringLiteral("bar hidden") });
    EXPECT_EQ(card.presenter().cardView()->render().title2, QStringLiteral("Questa barra è Quenvale"));
    EXPECT_TRUE(card.countdownRunning());
    EXPECT_DOUBLE_EQ(ring(), 1.0);

    beat(4500ms);
    EXPECT_NEAR(ring(), 0.5, 0.01);
    // The pointer on the card holds the time left; leaving starts it again from there.
    card.handleHover(true);
    beat(20s);
    EXPECT_TRUE(card.visible());
    EXPECT_NEAR(*card.remaining(), 4.5, 0.01);
    card.handleHover(false);
    beat(4400ms);
    EXPECT_TRUE(card.visible());
    beat(200ms);
    EXPECT_FALSE(card.visible());
    EXPECT_FALSE(card.kind().has_value());
    EXPECT_FALSE(card.countdownRunning());
    // The card folds back into the bar, then the bar is back.
    EXPECT_EQ(events, QStringList { QStringLiteral("bar hidden") });
    beat(500ms);
    EXPECT_EQ(events, (QStringList { QStringLiteral("bar hidden"), QStringLiteral("bar back") }));
}

// The card itself reports only the pointer entering it; the card hears the pointer leave as well, so
// the countdown held under the pointer goes on from where it stopped once the pointer is gone.
TEST_F(HintCard, TheCountdownResumesOnceThePointerHasLeftTheCard)
{
    card.show(QVHintKind::pronto());
    ASSERT_TRUE(card.visible());
    beat(1s);
    const std::optional<QRectF> frame = card.cardFrame();
    ASSERT_TRUE(frame && !frame->isEmpty());
    const auto pointAt = [](QPointF yUp) { QCursor::setPos(ScreenSpace::current().toQt(yUp).toPoint()); };
    pointAt(frame->center());
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(card.presenter().cardView(), &enter);
    beat(5s);
    ASSERT_TRUE(card.visible());
    ASSERT_TRUE(card.remaining());
    const double held = *card.remaining();
    EXPECT_NEAR(held, 8.0, 0.05) << "the pointer on the card holds the countdown";

    pointAt(QPointF(frame->right() + 40, frame->top() + 40));
    beat(500ms);
    ASSERT_TRUE(card.remaining());
    EXPECT_NEAR(*card.remaining(), held - 0.5, 0.1) << "the countdown did not resume when the pointer left";
    beat(std::chrono::milliseconds(qint64(held * 1000)));
    EXPECT_FALSE(card.visible());
    EXPECT_FALSE(card.kind().has_value());
}

TEST_F(HintCard, SignInCardStaysUntilAnsweredAndOnlyItSignsIn)
{
    struct Row {
        const char* name;
        QVHintKind kind;
        const char* action; // empty: a click on the card
        bool signsIn;
        bool closes;
    };
    const Row rows[] = {
        { "sign-in button", QVHintKind::signedOut(true), "hint.signin", true, true },
        { "click on the sign-in card", QVHintKind::signedOut(false), "", true, true },
        { "close ring", QVHintKind::signedOut(false), "hud.close", false, true },
        { "click on the welcome card", QVHintKind::benvenuto(), "", false, false },
        { "unknown action", QVHintKind::pronto(), "allow", false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        card.show(row.kind);
        beat(60s);
        const bool staysUntilClosed = row.kind.kind == QVHintKind::Kind::signedOut;
        if (!staysUntilClosed)
            card.show(row.kind); // the countdown ran out: show it again
        ASSERT_TRUE(card.visible());
        if (QString::fromLatin1(row.action).isEmpty())
            card.handleCardClick();
        else
            card.handleAction(QString::fromLatin1(row.action));
        EXPECT_EQ(events.contains(QStringLiteral("sign in")), row.signsIn);
        EXPECT_EQ(!card.visible(), row.closes);
        card.dismiss();
    }
}

TEST_F(HintCard, DismissRunsTheCompletionAfterTheBarIsBack)
{
    bool done = false;
    card.dismiss([&] { done = true; });
    EXPECT_TRUE(done); // nothing showed: at once

    card.show(QVHintKind::onboarding(QStringLiteral("Prova a dettare"), true, std::nullopt, 3.0));
    EXPECT_EQ(card.presenter().cardView()->render().title2, QStringLiteral("Prova a dettare \u2713"));
    done = false;
    events.clear();
    card.dismiss([&] {
        events.append(QStringLiteral("done"));
        done = true;
    });
    EXPECT_FALSE(done) << "the card is still folding back";
    beat(500ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(events, (QStringList { QStringLiteral("bar back"), QStringLiteral("done") }));
    // The owner's hook is back in place for the next card.
    card.show(QVHintKind::pronto());
    events.clear();
    card.handleAction(QStringLiteral("hud.close"));
    beat(500ms);
    EXPECT_EQ(events, QStringList { QStringLiteral("bar back") });
}

// The agent card takes the bar's place: the hint goes at once and does not bring the bar back.
TEST_F(HintCard, AgentCardClosesTheHintWithoutRestoringTheBar)
{
    card.show(QVHintKind::pronto());
    events.clear();
    card.closeForAgentCard();
    EXPECT_FALSE(card.visible());
    EXPECT_FALSE(card.countdownRunning());
    EXPECT_TRUE(events.isEmpty());
}

TEST(HintCardPlacement, DefaultFrameSitsBesideTheBarInsideTheScreen)
{
    const QRectF screen(0, 0, 1440, 900); // y-up, visible frame
    struct Row {
        const char* name;
        QRectF bar;
        QRectF expected;
    };
    const QSizeF card(300, 100);
    const Row rows[] = {
        { "above a bar at the bottom", QRectF(620, 20, 200, 30), QRectF(570, 62, 300, 100) },
        { "below a bar at the top", QRectF(620, 850, 200, 30), QRectF(570, 738, 300, 100) },
        { "kept off the left edge", QRectF(0, 20, 100, 30), QRectF(12, 62, 300, 100) },
        { "kept off the right edge", QRectF(1400, 20, 40, 30), QRectF(1128, 62, 300, 100) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SignedOutCard::defaultDestFrame(row.bar, card, screen), row.expected);
    }
}
} // namespace
