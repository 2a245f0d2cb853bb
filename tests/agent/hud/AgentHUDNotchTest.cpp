// The card controller with the notch as home: alerts in the wings, the card opened from them and
// folded back, the resting dot, and dictations routed to the open card. The wings, the card's panel,
// the dot and the pointer are stand-ins on a manual clock.
#include "HudTestSupport.h"
#include "core/SettingsKeys.h"

#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/hud/AgentReplyRunner.h"
#include "agent/hud/RestingDotDisplay.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
using Phase = AgentAlertMachine::Phase::Kind;
using Routed = AgentHUDController::OpenCardDictation;

// Passing std::nullopt makes a session with no pane, as the case about copying a late text needs.
AgentEventCommon common(const QString& session, std::optional<QString> pane = QStringLiteral("%7"))
{
    AgentEventCommon c;
    c.sessionID = session;
    c.terminal.tmux = std::move(pane);
    return c;
}

// The doubles keep no state of their own: each holds a reference to this fixture, reads its fields
// as input and writes its results there. A case changes a field, advances the clock and reads the
// outcome, all on one thread.
struct NotchAlerts : ::testing::Test {
    ManualClock clock;
    AgentSessionStore store { clock, std::make_shared<ProcessTableLiveness>() };
    QList<AgentHUDRender> shown;
    int closes = 0;
    // False stands for a home other than the notch: the controller must then show the plain card
    // and leave the wings alone.
    bool alertsOn = true;
    // False makes the wings refuse an alert, as when something else holds the band.
    bool bandFree = true;
    std::optional<AgentAlertKind> wingsAlert;
    // Refused attempts are listed too, so an empty list proves that the controller did not even
    // ask.
    QStringList wingCalls;
    // Follows the last render's isVisible and the calls to close. The fold does not change it, so
    // a case that folds the card sets it by hand.
    bool cardUp = false;
    // The three frames overlap on purpose. The wings and the notch share the centre (1048, 884),
    // and the card covers both, from 850 to 1246 across and 600 to 900 in height. The card's
    // centre (1048, 750) lies outside the other two, and the point (10, 10) lies outside all
    // three.
    const QRectF wingsFrame { 900, 868, 296, 32 };
    const QRectF cardFrame { 850, 600, 396, 300 };
    const QRectF notch { 948, 868, 200, 32 };
    QPointF pointer { 10, 10 };
    std::optional<AgentAlertKind> dot;
    QStringList copied;
    // A spoken reply caught before any typing. Calling done with an outcome plays the end of the
    // typing, at the moment the case chooses.
    struct Reply {
        AgentReplyTarget target;
        QString text;
        std::function<void(const AgentReplyOutcome&)> done;
    };
    QList<Reply> replies;
    QList<std::optional<AgentAnswer>> answers;
    // Holds only the newest request's callback; an earlier one is overwritten.
    std::function<void(const QString&)> deliverSummary;
    // What the card's fold and the wings' instant show do; a case replaces them.
    std::function<bool(std::function<void()>)> foldToNotch = [](const std::function<void()>&) { return false; };
    // By default it shares the normal path, so an instant show is listed in wingCalls as "show"
    // too. A case that must tell them apart replaces this function.
    std::function<bool(AgentAlertKind)> showInstant = [this](AgentAlertKind kind) { return showWings(kind); };

    // The call is listed before the band is checked, and a refusal leaves the previous alert as it
    // was.
    bool showWings(AgentAlertKind kind)
    {
        wingCalls.append(QStringLiteral("show ") + agentAlertKindRawValue(kind));
        if (!bandFree)
            return false;
        wingsAlert = kind;
        return true;
    }

    // The card's panel, the wings, the dot and the desktop: stand-ins over the fixture's fields.
    struct Panel final : AgentCardPanel {
        NotchAlerts& t;
        explicit Panel(NotchAlerts& test)
            : t(test)
        {
        }
        void show(const AgentHUDRender& render) override
        {
            t.shown.append(render);
            // A render can also say that the card is not visible, so show may take the card down
            // as well as put it up.
            t.cardUp = render.isVisible;
        }
        void close() override
        {
            ++t.closes;
            t.cardUp = false;
        }
        bool visible() const override { return t.cardUp; }
        bool closing() const override { return false; }
        bool animating() const override { return false; }
        std::optional<QRectF> screenFrame() const override
        {
            // There is a frame only while the card is up, so a hidden card cannot be hovered.
            return t.cardUp ? std::optional<QRectF>(t.cardFrame) : std::nullopt;
        }
        // Looks the function up at the time of the call, so a case may replace it after the
        // controller has been built.
        bool foldToNotch(std::function<void()> completion) override { return t.foldToNotch(std::move(completion)); }
    };
    struct Wings final : AgentAlertWings {
        NotchAlerts& t;
        explicit Wings(NotchAlerts& test)
            : t(test)
        {
        }
        bool enabled() const override { return t.alertsOn; }
        bool show(AgentAlertKind kind) override { return t.showWings(kind); }
        bool showInstant(AgentAlertKind kind) override { return t.showInstant(kind); }
        void hide() override { t.wingsAlert.reset(); }
        std::optional<QRectF> alertFrame() const override
        {
            return t.wingsAlert ? std::optional<QRectF>(t.wingsFrame) : std::nullopt;
        }
        bool busy() const override { return t.wingsAlert.has_value(); }
        bool alertClosing() const override { return false; }
    };
    struct Dot final : RestingDotDisplay {
        NotchAlerts& t;
        explicit Dot(NotchAlerts& test)
            : t(test)
        {
        }
        void display(std::optional<AgentAlertKind> kind) override { t.dot = kind; }
        // The notch can be pointed at only while the dot is displayed there.
        std::optional<QRectF> notch() const override { return t.dot ? std::optional<QRectF>(t.notch) : std::nullopt; }
    };
    struct Desktop final : AgentHUDDesktop {
        NotchAlerts& t;
        explicit Desktop(NotchAlerts& test)
            : t(test)
        {
        }
        // No application in front, so the rule that hides the card behind its own terminal never
        // applies in these cases.
        std::optional<QString> frontmostAppID() const override { return std::nullopt; }
        std::optional<QString> terminalAppID(const TerminalIdentity&) const override { return std::nullopt; }
        QPointF pointerLocation() const override { return t.pointer; }
        void copyText(const QString& text) override { t.copied.append(text); }
    };
    // Keeps each spoken reply for the test to finish.
    struct Replies final : AgentReplyRunner {
        NotchAlerts& t;
        explicit Replies(NotchAlerts& test)
            : t(test)
        {
        }
        void run(const AgentReplyTarget& target, AgentKind, const QString& text, const TerminalIdentity&, IsCurrent,
            QObject*, Done done) override
        {
            // Nothing is finished here: the reply counts as still being typed until the case calls
            // its callback.
            t.replies.append({ target, text, std::move(done) });
        }
    };
    // Keeps each summary's callback for the test to answer.
    struct Summaries final : AgentSummaryRequester {
        NotchAlerts& t;
        explicit Summaries(NotchAlerts& test)
            : t(test)
        {
        }
        void request(const AgentSummaryRequest&, Done done) override { t.deliverSummary = std::move(done); }
    };
    // Runs while the controller member is being initialised, when the fields declared above it are
    // ready. Each field the doubles use must therefore stay above the controller.
    AgentHUDController::Roles roles()
    {
        AgentHUDController::Roles r;
        r.card = std::make_shared<Panel>(*this);
        r.wings = std::make_shared<Wings>(*this);
        r.dot = std::make_shared<Dot>(*this);
        r.desktop = std::make_shared<Desktop>(*this);
        r.replies = std::make_shared<Replies>(*this);
        r.summaries = std::make_shared<Summaries>(*this);
        return r;
    }
    // The manual clock is given twice, for the time and for scheduling, so timers run only inside
    // clock.advance and at exact moments. No terminal typing is supplied; spoken replies go to the
    // recording runner instead.
    AgentHUDController controller { store, clock, nullptr, roles(), clock, UserDefaults::standard() };

    NotchAlerts()
    {
        writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
        controller.start(false);
    }
    // Clears the saved settings, which are shared by all cases of the program.
    ~NotchAlerts() override { UserDefaults::standard().removeAll(); }

    void event(const AgentEvent& e)
    {
        const auto pending = store.handleAgentEvent(e);
        if (pending)
            store.setWaiter(pending->requestID, [this](const std::optional<AgentAnswer>& a) { answers.append(a); });
    }
    void askPermission(const QString& session, std::optional<QString> pane = QStringLiteral("%7"))
    {
        // Marks the session as connected directly, so no connect question comes before the request
        // under test.
        controller.model().connected.insert(session);
        event(AgentEvent::permissionRequest(
            common(session, std::move(pane)), QStringLiteral("Bash"), *JSONValue::fromJson(R"({"command":"ls"})")));
    }
    void askQuestion(const QString& session, const QString& text, std::optional<QString> pane = QStringLiteral("%7"))
    {
        controller.model().connected.insert(session);
        AgentQuestion question;
        question.question = text;
        question.options = { { QStringLiteral("build"), {} }, { QStringLiteral("dist"), {} } };
        event(AgentEvent::question(common(session, std::move(pane)), { question }));
    }
    // Built from the request in front at the time of the call, so it changes when another request
    // takes its place. Keep the result if the old key is needed later.
    QString key() const { return QStringLiteral("req:") + controller.model().state.requestID; }
    // The pointer leaves the wings once and comes back: the card opens.
    void openFromTheWings()
    {
        // The pointer is polled about every 50 ms, so each 60 ms step gives at least one reading:
        // first away from the wings, then on them. Without the first step, a pointer already there
        // would not open the card.
        pointer = QPointF(10, 10);
        clock.advance(60ms);
        pointer = wingsFrame.center();
        clock.advance(60ms);
        ASSERT_EQ(controller.alert().phase.kind, Phase::open);
        // Moved onto the card at once; the next readings would otherwise have to find it there by
        // luck of the frames alone.
        pointer = cardFrame.center();
    }
};
} // namespace

TEST_F(NotchAlerts, UnopenedRequestRestsAsTheDotUntilItIsAnswered)
{
    const LogMark mark;
    askPermission("s1");
    EXPECT_EQ(wingsAlert, AgentAlertKind::permission);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
    EXPECT_TRUE(controller.alertTimersRunning());
    EXPECT_FALSE(cardUp) << "the card waits for the pointer";
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT avviso: ai lati (permission)")));

    // Stops just short of the five seconds an alert lasts; the next step brings the total to 5100
    // ms, past its end.
    clock.advance(4900ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
    EXPECT_FALSE(dot.has_value());
    clock.advance(200ms); // the deadline refresh at 5.02 s
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
    EXPECT_FALSE(wingsAlert.has_value());
    EXPECT_FALSE(controller.alertTimersRunning());
    EXPECT_EQ(dot, AgentAlertKind::permission);
    EXPECT_TRUE(controller.restingDotShown());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT puntino: permission")));

    // Answered through the store and not through the card, so the dot must go because the request
    // ended, whoever ended it.
    ASSERT_TRUE(store.answer(controller.model().state.requestID, AgentAnswer::permission(false)));
    EXPECT_FALSE(dot.has_value());
    EXPECT_FALSE(controller.restingDotShown());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT puntino: via")));
}

TEST_F(NotchAlerts, AgentModeOffTakesTheDotAndTheAlertAway)
{
    askPermission("s1");
    clock.advance(5100ms);
    ASSERT_EQ(dot, AgentAlertKind::permission);
    // A second request arrives while the first rests, so stopping has to clear more than a single
    // quiet state.
    askQuestion("s2", QStringLiteral("Quale cartella?"));
    controller.stop();
    EXPECT_FALSE(cardUp);
    EXPECT_FALSE(dot.has_value());
    EXPECT_FALSE(wingsAlert.has_value());
    EXPECT_FALSE(controller.alertTimersRunning());
    // The poll that waits for a pointer on the notch must stop with the dot, or it would go on
    // running with the mode off.
    EXPECT_FALSE(controller.restingHoverPollRunning());
}

TEST_F(NotchAlerts, FinishedWorkAlertsOnceAndLeavesNoDot)
{
    controller.model().connected.insert("s1");
    event(AgentEvent::stop(common("s1"), QStringLiteral("Ho finito i test")));
    ASSERT_EQ(controller.model().state.kind, AgentHUDState::Kind::done);
    EXPECT_EQ(wingsAlert, AgentAlertKind::done);
    clock.advance(5100ms);
    // Finished work asks for nothing, so when its alert ends no dot is left behind, unlike a
    // permission or a question.
    EXPECT_FALSE(wingsAlert.has_value());
    EXPECT_FALSE(dot.has_value());
    wingCalls.clear();
    // The session is still in the done state, so only the memory of having alerted keeps the wings
    // shut.
    controller.refresh(clock.now());
    EXPECT_TRUE(wingCalls.isEmpty()) << "a finish alerts once";
}

// A pointer resting on the wings before the alert came opens nothing until it has left them once;
// one tick outside the open card keeps it, two fold it back into its alert.
TEST_F(NotchAlerts, HoverOpensTheCardAndLeavingFoldsItBack)
{
    pointer = wingsFrame.center();
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    // Six readings of 50 ms with the pointer on the wings, and none of them opens the card.
    clock.advance(300ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
    EXPECT_FALSE(cardUp);

    openFromTheWings();
    ASSERT_TRUE(cardUp);
    EXPECT_TRUE(shown.last().summaryCard);
    EXPECT_EQ(shown.last().eventKey, key());
    EXPECT_EQ(controller.notchCard().key, key());
    // Opening the card counts as having looked at the request, which later decides which resting
    // request the dot puts first.
    EXPECT_TRUE(controller.alert().seen.contains(key()));

    clock.advance(500ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open) << "an open card has no deadline";
    pointer = QPointF(10, 10);
    // Exactly one reading outside. Coming back before the second starts the count again, so the
    // 200 ms that follow keep the card open.
    clock.advance(50ms);
    pointer = cardFrame.center();
    clock.advance(200ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open);

    wingCalls.clear();
    pointer = QPointF(10, 10);
    // Two readings outside in a row. The default fold is refused, so the card is closed and the
    // alert is shown in the wings straight away.
    clock.advance(100ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
    EXPECT_FALSE(cardUp);
    EXPECT_EQ(wingCalls, QStringList({ "show question" }));
    EXPECT_EQ(wingsAlert, AgentAlertKind::question);

    // Left alone again, it rests as the dot 5 s after it came back.
    clock.advance(5100ms);
    EXPECT_EQ(dot, AgentAlertKind::question);
}

// Where the card can fold, leaving it shrinks it back into the wings: the alert shows again only when
// the fold has ended, at once (no second opening), and its deadline counts from the moment it left.
TEST_F(NotchAlerts, LeavingTheCardFoldsItIntoTheWingsThatShowTheAlertAgain)
{
    std::function<void()> foldEnded;
    // Accepts the fold and keeps its end for later, which leaves a moment when the card is neither
    // open nor back in the wings.
    foldToNotch = [&](std::function<void()> done) {
        foldEnded = std::move(done);
        return true;
    };
    QStringList instant;
    showInstant = [&](AgentAlertKind kind) {
        instant.append(agentAlertKindRawValue(kind));
        wingsAlert = kind;
        return true;
    };
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    openFromTheWings();
    ASSERT_TRUE(cardUp);
    wingCalls.clear();
    const int closesBefore = closes;

    const LogMark mark;
    pointer = QPointF(10, 10);
    // The phase goes back to alert at once although the wings are still empty: the deadline has to
    // start now, before the fold has ended.
    clock.advance(100ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
    ASSERT_TRUE(foldEnded) << "the card was handed to the fold";
    EXPECT_EQ(closes, closesBefore) << "a folding card is not closed as well";
    EXPECT_TRUE(wingCalls.isEmpty());
    EXPECT_TRUE(instant.isEmpty()) << "the wings wait for the fold to end";
    EXPECT_TRUE(
        mark.since().contains(QStringLiteral("AGENT avviso: mouse fuori dalla card → torno all'avviso (question)")));

    // A refresh while the card folds does not open the wings beside it.
    controller.refresh(clock.now());
    EXPECT_TRUE(wingCalls.isEmpty());

    clock.advance(420ms);
    // The double's fold does not touch the card, so the case marks it as gone before it reports
    // the end.
    cardUp = false;
    // The stored callback is emptied before it is called, so the end of the fold is reported once.
    std::exchange(foldEnded, nullptr)();
    EXPECT_EQ(instant, QStringList({ "question" }));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT avviso: card rientrata nelle ali (question)")));
    EXPECT_TRUE(controller.alertTimersRunning());
    // The fold took 420 ms, so 5120 ms have passed since the card was left. Counted from the end
    // of the fold it would be only 4700 ms, and the dot would not be there yet.
    clock.advance(4700ms);
    EXPECT_EQ(dot, AgentAlertKind::question) << "5 s after the card was left, the request rests";
}

TEST_F(NotchAlerts, BandTakenWhileTheCardFoldsDropsTheAlert)
{
    std::function<void()> foldEnded;
    foldToNotch = [&](std::function<void()> done) {
        foldEnded = std::move(done);
        return true;
    };
    // Only the instant show is refused: the band was free for the first alert and is taken by the
    // time the card has folded.
    showInstant = [](AgentAlertKind) { return false; };
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    openFromTheWings();
    pointer = QPointF(10, 10);
    clock.advance(100ms);
    ASSERT_TRUE(foldEnded);
    const LogMark mark;
    std::exchange(foldEnded, nullptr)();
    // The alert ends instead of waiting for the band, and its timers stop with it.
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
    EXPECT_FALSE(controller.alertTimersRunning());
    EXPECT_TRUE(
        mark.since().contains(QStringLiteral("AGENT avviso: fascia occupata al rientro — avviso lasciato cadere")));
}

TEST_F(NotchAlerts, CardStaysWhileADictationBegunOnItRuns)
{
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    openFromTheWings();
    controller.captureOpenCard();
    // An open notch card is tracked apart from the card beside the bar, so one capture gives true
    // here and false in the next check.
    ASSERT_TRUE(controller.dictationForOpenCard());
    EXPECT_FALSE(controller.dictationAnswersCard()) << "nothing waits beside the bar";
    pointer = QPointF(10, 10);
    // About twenty readings outside, where two would normally fold the card: the dictation begun
    // on it holds it open.
    clock.advance(1s);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open);
    EXPECT_TRUE(cardUp);
    controller.forgetOpenCard();
    // Once the dictation is forgotten the usual rule is back, and 150 ms leave room for the two
    // readings it needs.
    clock.advance(150ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::alert);
}

TEST_F(NotchAlerts, RefusedBandDropsTheAlertAndTheRequestRests)
{
    const LogMark mark;
    bandFree = false;
    askPermission("s1");
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT avviso: fascia occupata — avviso lasciato cadere")));
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
    EXPECT_FALSE(controller.alertTimersRunning());
    // The dot comes at once, not after five seconds: no alert was ever shown, but the request
    // still waits.
    EXPECT_EQ(dot, AgentAlertKind::permission);
    wingCalls.clear();
    controller.refresh(clock.now());
    EXPECT_TRUE(wingCalls.isEmpty()) << "a dropped alert does not come back as an alert";
}

TEST_F(NotchAlerts, DictationTakingTheBandEndsTheAlert)
{
    const LogMark mark;
    askPermission("s1");
    ASSERT_EQ(controller.alert().phase.kind, Phase::alert);
    // Something else takes the band, so the controller must give up the alert by itself without
    // asking the wings again.
    controller.alertPreempted();
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
    // The request moves to the resting ones under its own key, so it can still be reopened from
    // the notch.
    EXPECT_EQ(controller.alert().resting.value(key()), AgentAlertKind::permission);
    EXPECT_FALSE(controller.alertTimersRunning());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT avviso: la dettatura ha preso la fascia — avviso via")));
}

// The dot reopens the card of its request when the pointer comes to the notch, but not for a pointer
// that already rested there; with two requests resting it reopens the one not yet seen.
TEST_F(NotchAlerts, PointingAtTheNotchReopensTheRestingRequest)
{
    // The notch's centre is also the wings' centre, so this one position tests both rules: it
    // opens neither the alert while it shows nor the dot after it.
    pointer = notch.center(); // resting there since before anything showed
    askPermission("s1");
    clock.advance(5100ms);
    ASSERT_EQ(dot, AgentAlertKind::permission);
    askQuestion("s2", QStringLiteral("Quale cartella?"));
    clock.advance(5100ms);
    // Both keys are read from the sessions in the store, because the model's state holds only the
    // request in front.
    const QString permissionKey = QStringLiteral("req:") + store.session("s1")->state.requestID;
    const QString questionKey = QStringLiteral("req:") + store.session("s2")->state.requestID;
    // Both rest, whichever card the reducer had in front; the permission was looked at before.
    controller.alert().resting.insert(questionKey, AgentAlertKind::question);
    // Makes the permission the older news, so the choice between the two depends on what was seen
    // and not on which came last.
    controller.alert().markSeen(permissionKey);
    // The resting list was changed by hand, so a refresh is needed for the dot to follow it.
    controller.refresh(clock.now());
    ASSERT_EQ(controller.alert().phase.kind, Phase::none);
    ASSERT_EQ(dot, AgentAlertKind::question) << "the unseen request comes first";

    clock.advance(200ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::none) << "the pointer was already there";
    pointer = QPointF(10, 10);
    clock.advance(60ms);
    pointer = notch.center();
    clock.advance(60ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open);
    EXPECT_EQ(controller.alert().phase.key, questionKey);
    // Opening the resting question also puts it in front in the model, so a later click or
    // dictation goes to the card on the screen.
    EXPECT_EQ(controller.model().state.kind, AgentHUDState::Kind::waitingQuestion);
    EXPECT_TRUE(cardUp);
    EXPECT_FALSE(dot.has_value());
    // With the card open there is no dot to point at, so its poll stops.
    EXPECT_FALSE(controller.restingHoverPollRunning());
}

// The pointer away from the notch as the dot shows, and on the notch before the hover poll's first tick: it was
// seen away, so pointing at the notch reopens the card.
TEST_F(NotchAlerts, APointerAwayAsTheDotShowsReopensItAtOnceOnTheNotch)
{
    pointer = QPointF(10, 10);
    askPermission("s1");
    clock.advance(5020ms); // the alert's deadline: the dot shows now, the poll ticks 50 ms later
    ASSERT_EQ(dot, AgentAlertKind::permission);
    pointer = notch.center();
    // Enough time for the first readings, which all find the pointer on the notch. The card can
    // open only because the position away from it was noted when the dot appeared.
    clock.advance(120ms);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open);
    EXPECT_TRUE(cardUp);
    EXPECT_FALSE(dot.has_value());
}

TEST_F(NotchAlerts, BarHomeShowsThePlainCardWithoutAlertsOrDot)
{
    alertsOn = false;
    askPermission("s1");
    EXPECT_TRUE(cardUp);
    EXPECT_FALSE(shown.last().summaryCard);
    EXPECT_TRUE(wingCalls.isEmpty());
    EXPECT_FALSE(controller.alertTimersRunning());
    // Here the card waits beside the bar, the state in which a dictation answers it directly
    // instead of being typed to the terminal.
    EXPECT_TRUE(controller.waitingCardInBar());
    // Twice as long as an alert lasts, to show that no deadline is running for this card.
    clock.advance(10s);
    EXPECT_FALSE(dot.has_value());
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
}

TEST_F(NotchAlerts, SpokenReplyIsTypedForTheOpenCard)
{
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    // The card is not open yet and nothing was captured, so the text is left to whoever else wants
    // it.
    EXPECT_EQ(controller.routeDictationToOpenCard(QStringLiteral("build")), Routed::notMine);
    openFromTheWings();
    controller.captureOpenCard();
    EXPECT_EQ(controller.routeDictationToOpenCard(QStringLiteral("usa la cartella build")), Routed::handled);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().target.kind, AgentReplyTarget::Kind::question);
    EXPECT_EQ(replies.first().text, QStringLiteral("usa la cartella build"));
    // The card is held for up to 60 seconds while the reply is being typed, so an outcome that
    // never comes cannot hold it for good.
    EXPECT_EQ(controller.replyHoldUntil(), clock.now().addSecs(60));
    pointer = QPointF(10, 10);
    clock.advance(1s);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open) << "a reply being typed holds the card";

    // Plays the end of the typing: the card now shows the text as typed, and the hold drops to
    // four seconds from this moment.
    replies.first().done(AgentReplyOutcome::typed(QStringLiteral("usa la cartella build")));
    ASSERT_TRUE(shown.last().reply.has_value());
    EXPECT_TRUE(shown.last().reply->typed);
    EXPECT_EQ(shown.last().reply->text, QStringLiteral("usa la cartella build"));
    EXPECT_EQ(controller.replyHoldUntil(), clock.now().addSecs(4));
}

TEST_F(NotchAlerts, CardChangedDuringTheDictationShowsTheTextForCopying)
{
    const LogMark mark;
    askQuestion("s1", QStringLiteral("Quale cartella?"), std::nullopt);
    openFromTheWings();
    controller.captureOpenCard();
    // A new question in the same session takes over the open card, so the key captured a moment
    // ago no longer matches what is in front.
    askQuestion("s1", QStringLiteral("E i test?"), std::nullopt);
    ASSERT_EQ(controller.alert().phase.kind, Phase::open);
    // The text counts as dealt with but is only shown on the card; nothing is sent, since it was
    // meant for the earlier question.
    EXPECT_EQ(controller.routeDictationToOpenCard(QStringLiteral("build")), Routed::staleShown);
    EXPECT_TRUE(replies.isEmpty()) << "the old text never reaches the new request";
    ASSERT_TRUE(shown.last().reply.has_value());
    EXPECT_FALSE(shown.last().reply->typed);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("la card è cambiata durante la dettatura — niente terminale")));

    // No terminal is known for the session: the copy action puts the text on the clipboard.
    controller.handleCardAction(QStringLiteral("reply.copy"));
    EXPECT_EQ(copied, QStringList({ "build" }));
    EXPECT_EQ(controller.transientHint(), QStringLiteral("Copiato. Non trovo la finestra del terminale"));
    ASSERT_TRUE(shown.last().hint.has_value());
    // The drawn hint may go on after the message, so only its beginning is compared.
    EXPECT_TRUE(shown.last().hint->startsWith(*controller.transientHint())) << shown.last().hint->toStdString();
}

TEST_F(NotchAlerts, SummaryArrivingForTheOpenCardRedrawsIt)
{
    const LogMark mark;
    askQuestion("s1", QStringLiteral("Quale cartella uso per l'output del build?"));
    // The summary is asked for when the question arrives, before the card is open, so its answer
    // may come at any later time.
    ASSERT_TRUE(deliverSummary);
    openFromTheWings();
    const int before = int(shown.size());
    // The text arrives with the card already open. No event or timer follows, so the redraw has to
    // come from this call itself.
    deliverSummary(QStringLiteral("Chiede la cartella"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT riassunto: aggiornato a card aperta")));
    ASSERT_GT(shown.size(), before);
    // The kept render must match the one last drawn, or a later comparison would start from an
    // outdated card.
    EXPECT_EQ(controller.lastCardRender(), shown.last());
}

// A click on the open question reveals its choices; on an open permission it brings the agent's
// terminal to the front, and says so when no terminal can be found (the card stays).
TEST_F(NotchAlerts, ClicksOnTheOpenCard)
{
    askQuestion("s1", QStringLiteral("Quale cartella?"));
    openFromTheWings();
    EXPECT_FALSE(controller.notchCard().revealed);
    // The first click on a question only uncovers its choices. It neither picks one nor goes to
    // the terminal.
    controller.cardClicked();
    EXPECT_TRUE(controller.notchCard().revealed);
    EXPECT_EQ(controller.lastCardRender(), shown.last());
}

TEST_F(NotchAlerts, ClickOnTheOpenPermissionWithoutATerminalSaysSo)
{
    askPermission("s1");
    openFromTheWings();
    // The session names a pane, but this controller was given no terminal typing, so the click
    // ends in the hint and the card stays for another try.
    controller.cardClicked();
    EXPECT_EQ(controller.transientHint(), QStringLiteral("Non trovo la finestra del terminale"));
    EXPECT_TRUE(cardUp);
    EXPECT_EQ(controller.alert().phase.kind, Phase::open);

    // Between harness scenarios everything ends.
    controller.reset();
    // A reset ends even an open card at once, without folding it into the wings or leaving an
    // alert behind.
    EXPECT_EQ(controller.alert().phase.kind, Phase::none);
    EXPECT_FALSE(cardUp);
    EXPECT_FALSE(controller.alertTimersRunning());
}

TEST(ClipboardFallbackHint, TellsWhereToPasteInEachAgentsMenu)
{
    // Only the kind of each state matters here; the short texts fill the other fields.
    const auto question = AgentHUDState::waitingQuestion("s", "r", "l", "q", {});
    const auto permission = AgentHUDState::waitingPermission("s", "r", "l", "Bash", "ls", false, std::nullopt);
    const auto done = AgentHUDState::done("s", "l", "d", std::nullopt);
    struct Row {
        AgentHUDState state;
        AgentKind agent;
        const char* hint;
    };
    // The hint depends on the state and the agent together: a question names a different menu
    // entry for each agent, a permission names one only for claude, and finished work just says to
    // paste in the terminal.
    const Row rows[] = {
        { question, AgentKind::codex, "Copiato: seleziona «None of the above» e incolla con Ctrl+Shift+V" },
        { question, AgentKind::claude, "Copiato: seleziona «Type something» e incolla con Ctrl+Shift+V" },
        { permission, AgentKind::claude, "Copiato: scegli «No» e incolla con Ctrl+Shift+V" },
        { permission, AgentKind::codex, "Copiato: incolla nel terminale con Ctrl+Shift+V" },
        { done, AgentKind::claude, "Copiato: incolla nel terminale con Ctrl+Shift+V" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(clipboardFallbackHint(row.state, row.agent), QString::fromUtf8(row.hint));
}
