/*
 * Checks how the agent card, the dictation bar and the notch hand the screen to one another. A
 * real DictationOverlay and a real AgentCardHosting run over fakes of the desktop, the presenter
 * and the notch's places. A case feeds renders through overlayMain, the hosting drives the fake
 * presenter, and the presenter's signals go back to the hosting. The fakes write what reaches them
 * into transcripts that the case compares. The pointer moves only when a case sets it, and time
 * only when a case advances the shared ManualClock.
 */
#include "core/SettingsKeys.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardNotchPlaces.h"
#include "overlay/AgentCardPlacement.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/DictationOverlay.h"
#include "overlay/ListeningLevel.h"
#include "overlay/NotchOverlayControl.h"

#include "core/Settings.h"
#include "dictation/HotKeyManager.h"
#include "platform/Facility.h"
#include "platform/KeyTap.h"
#include "platform/UserDefaults.h"
#include "support/FakeGlobalHotKeys.h"
#include "support/FakeNotchedScreen.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// One 1440 × 900 screen with y growing upwards, so the bar at y 22 is near the bottom and the
// notch at y 868 touches the top.
class FakeDesktop final : public OverlayDesktop {
public:
    // Far outside the screen, so no card is hovered until a case moves the pointer.
    QPointF mouse { 5000, 5000 };
    QList<Screen> screens() const override { return { { { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875) }, 1 } }; }
    QPointF pointer() const override { return mouse; }
};

// Holds the state the hosting sets and reads back as plain fields, and writes the calls that have
// no state of their own into the transcript in the order they arrive.
class FakeCardView final : public AgentCardView {
public:
    AgentHUDRender shown;
    bool isExpanded = false;
    bool listening = false;
    bool waveLevel = false;
    bool highlighted = false;
    QStringList transcript;
    bool expanded() const override { return isExpanded; }
    void setExpanded(bool expanded) override { isExpanded = expanded; }
    AgentHUDRender render() const override { return shown; }
    bool notchListening() const override { return listening; }
    void setNotchListening(bool on) override { listening = on; }
    bool hasWaveLevel() const override { return waveLevel; }
    // Keeps only the fact that a level source was handed over. The function itself is dropped and
    // never called.
    void setWaveLevel(std::function<float()>) override { waveLevel = true; }
    void startWaveTicker() override { transcript << QStringLiteral("wave"); }
    void setAnswersAlpha(double alpha) override { transcript << QStringLiteral("alpha %1").arg(alpha, 0, 'f', 2); }
    void shake() override { transcript << QStringLiteral("shake"); }
    // What choosing the highlighted answer does (the controller closing the card, say).
    std::function<void()> chosen;
    bool activateSelection() override
    {
        // chosen runs before the answer is returned, so it may call back into the hosting and
        // close the card while the key press is still being handled.
        if (highlighted && chosen)
            chosen();
        return highlighted;
    }
    void moveSelection(int step) override { transcript << QStringLiteral("move %1").arg(step); }
    bool titleOverflows(const QString& text) const override { return text.size() > 20; }
};

// Emits the opening and closing signals in a fixed order but without any animation, so a whole
// open or close ends inside the call unless holdCloses is set. The hosting's reactions therefore
// land in the transcript between the presenter's own entries, which lets a case check their order.
class FakePresenter final : public AgentCardPresenter {
public:
    explicit FakePresenter(std::shared_ptr<AgentCardPlacement> placement)
        : place(std::move(placement))
    {
    }
    // Handed over by the hosting. Asking it for frames during present and close is how the cases
    // see which rectangles the hosting chose.
    std::shared_ptr<AgentCardPlacement> place;
    FakeCardView cardView;
    bool panel = false;
    bool visible = false;
    bool isClosing = false;
    bool isAnimating = false;
    bool notch = false;
    // The last rectangle the card opened to. It stays set after a close, so visible decides
    // whether it counts.
    std::optional<QRectF> frame;
    QStringList transcript;
    // Each close: the rectangle it shrinks into and where the logo goes.
    QStringList closes;
    // A close that runs its course only when told (the fold's animation).
    bool holdCloses = false;
    // Set by each close. With holdCloses on, the case calls it to end the close; otherwise close
    // runs it at once and leaves it empty.
    std::function<void()> finishClose;
    bool hasPanel() const override { return panel; }
    bool panelVisible() const override { return visible; }
    // The interface hands out a mutable view from a const method, hence the cast.
    AgentCardView* view() const override { return const_cast<FakeCardView*>(&cardView); }
    bool closing() const override { return isClosing; }
    bool animating() const override { return isAnimating; }
    bool builtNotch() const override { return notch; }
    void stopFrameAnimation() override { transcript << QStringLiteral("stopFrames"); }
    // Grows the card as the real presenter does: the callbacks in their order.
    void present(const AgentHUDRender& render) override
    {
        cardView.shown = render;
        transcript << QStringLiteral("present ") + render.body;
        // A card already up only takes the new content: no signals and no new frames. This is why
        // later renders in a case leave the card where it is.
        if (visible)
            return;
        // Emitted before any frame is asked for, so the hosting can prepare the start rectangle
        // while the bar is still in place.
        Q_EMIT aboutToOpen();
        const QRectF from = place->barFrame(QRectF(0, 0, 1440, 900));
        frame = place->destFrame(QSizeF(300, 100));
        transcript << QStringLiteral("grow from (%1,%2) to (%3,%4)")
                          .arg(from.x())
                          .arg(from.y())
                          .arg(frame->x())
                          .arg(frame->y());
        // The bar gives way only after its frame has been read. panel and visible turn true before
        // opened, so a handler of opened already finds the card up.
        Q_EMIT barTakenOver();
        panel = visible = true;
        Q_EMIT opened();
    }
    // Records where the card goes, then announces the close, then finishes it now or later. The
    // target is asked for before aboutToClose, so whatever the hosting clears on that signal
    // cannot change it.
    void close(std::function<void()> completion, std::optional<QRectF> brandTo) override
    {
        transcript << QStringLiteral("close");
        // A close of a hidden card, or of one that never opened, adds no entry here, though its
        // signals are still emitted. A missing logo target is written as "-".
        if (visible && frame)
            closes << QStringLiteral("into %1 logo %2").arg(text(place->barFrame(*frame)), brandTo ? text(*brandTo) : "-");
        Q_EMIT aboutToClose();
        isClosing = true;
        // The card is hidden before the completion runs, and closed comes last, so both find
        // panelVisible() false.
        finishClose = [this, completion] {
            isClosing = false;
            visible = false;
            if (completion)
                completion();
            Q_EMIT closed();
        };
        // The member is emptied before the function runs, so a close started from the completion
        // can store its own finishClose without having it wiped afterwards.
        if (!holdCloses)
            std::exchange(finishClose, nullptr)();
    }
    static QString text(const QRectF& r)
    {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // Hides the card and completes in the same call, with no aboutToClose or closed. The
    // completion is called unchecked, so it must not be empty.
    void fadeOutCard(std::function<void()> completion) override
    {
        visible = false;
        completion();
    }
    void resetCloseMorph(bool) override { visible = false; }
    // Nothing once the card is hidden, even though frame still holds its last rectangle.
    std::optional<QRectF> cardScreenFrame() const override { return visible ? frame : std::nullopt; }
};

// A notch 200 pt wide at the top centre of 1440 × 900 when the screen has one; none otherwise.
class FakeNotchPlaces final : public AgentCardNotchPlaces {
public:
    bool hasNotch = false;
    // Centred on x 720 (620 + 100), with its top at 868 + 32 = 900, the screen's upper edge.
    QRectF notch { 620, 868, 200, 32 };
    // The notch widened by 48 pt on each side: 620 - 48 = 572 and 200 + 2 × 48 = 296.
    QRectF wings { 572, 868, 296, 32 };
    bool wingsOpen = true;
    // Independent of wingsOpen: the alert's wings can be reported while the plain ones are not,
    // and the other way round.
    bool alertShown = false;
    std::optional<QRectF> logo = QRectF(14, 6, 20, 20);

    std::optional<QRectF> notchCardFrame(QSizeF size) const override
    {
        if (!hasNotch)
            return std::nullopt;
        // Hangs the card centred under the notch, its top edge on the notch's lower edge. A 300 ×
        // 100 card lands at x 720 - 150 = 570, y 868 - 100 = 768.
        return QRectF(720 - size.width() / 2, 868 - size.height(), size.width(), size.height());
    }
    std::optional<QRectF> notchFrame() const override { return hasNotch ? std::optional(notch) : std::nullopt; }
    std::optional<QRectF> notchWingsFrame() const override
    {
        return hasNotch && wingsOpen ? std::optional(wings) : std::nullopt;
    }
    std::optional<QRectF> alertWingsFrame() const override
    {
        // The same rectangle as the open wings, so a start at x 572 tells wings from notch (620)
        // but not one kind of wings from the other.
        return hasNotch && alertShown ? std::optional(wings) : std::nullopt;
    }
    std::optional<QRectF> wingLogoRect() const override { return hasNotch ? logo : std::nullopt; }
};

class FixedLevel final : public ListeningLevel {
public:
    float level() const override { return 0.5f; }
};

// Builds a bar and a hosting on the shared fakes for each case, with no notched screen. Cases that
// need another hosting reset this one first and build theirs on the same overlay.
class AgentCardHostingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlive a case, so they are cleared before the overlay is built from them, and
        // again at the end.
        UserDefaults::standard().removeAll();
        overlay = std::make_unique<DictationOverlay>(UserDefaults::standard(), screens, desktop, clock, clock);
        // The overlay must exist first, since the hosting is built on it. It is activated only
        // once the hosting is there.
        hosting = std::make_unique<AgentCardHosting>(
            *overlay, desktop, NotchOverlayControl::makeNull(), roles(), GlobalHotKeys::makeNull(), KeyTap::makeNull(), clock, clock);
        overlay->activate();
    }
    void TearDown() override
    {
        // The hosting goes before the overlay it was built on. Events still queued are then run
        // before the settings are cleared.
        hosting.reset();
        overlay.reset();
        QCoreApplication::processEvents();
        UserDefaults::standard().removeAll();
    }
    // Presenters that are fakes the case reaches as card.
    struct FakePresenters final : AgentCardPresenters {
        AgentCardHostingTest& t;
        explicit FakePresenters(AgentCardHostingTest& test)
            : t(test)
        {
        }
        // Ownership goes to the caller; the fixture keeps only a plain pointer, good for as long
        // as the presenter's owner keeps it alive.
        std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) override
        {
            auto presenter = std::make_unique<FakePresenter>(std::move(placement));
            t.card = presenter.get();
            return presenter;
        }
    };
    // The notch's places, a fixed level, and the fake presenters.
    [[nodiscard]] AgentCardHosting::Roles roles()
    {
        // A new bundle on each call, but always with the same places object, so a case can change
        // the notch after the hosting was built.
        return { places, std::make_shared<FixedLevel>(), std::make_shared<FakePresenters>(*this) };
    }
    static AgentHUDRender render(const QString& body, bool compact = false, const QString& expanded = {})
    {
        AgentHUDRender shown;
        shown.isVisible = true;
        shown.body = body;
        shown.compact = compact;
        // An empty text leaves expandedBody unset, which is how a case gets a compact card with
        // nothing to expand into.
        if (!expanded.isEmpty())
            shown.expandedBody = expanded;
        return shown;
    }

    // Serves as both clock and scheduler. It is declared ahead of the overlay and the hosting,
    // which are built with it, so it outlives them.
    ManualClock clock;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    // No notched screen unless a case gives one.
    std::shared_ptr<FakeNotchedScreen> screens = std::make_shared<FakeNotchedScreen>();
    std::unique_ptr<DictationOverlay> overlay;
    std::shared_ptr<FakeNotchPlaces> places = std::make_shared<FakeNotchPlaces>();
    std::unique_ptr<AgentCardHosting> hosting;
    // Set when the hosting asks for a presenter. Cases use it only after their first overlayMain,
    // and a rebuilt hosting makes the earlier pointer stale.
    FakePresenter* card = nullptr;
};
} // namespace

TEST_F(AgentCardHostingTest, CardGrowsOutOfTheBarTakesItsPlaceAndGivesItBack)
{
    const LogMark mark;
    hosting->overlayMain(render(QStringLiteral("Claude ha finito")));
    ASSERT_NE(card, nullptr);
    // Bar and card share the centre x 720: the bar starts at 694 and is 52 wide, the card is 300
    // wide and so starts at 570. Running frames are stopped before the growth begins.
    EXPECT_EQ(card->transcript,
        QStringList({ QStringLiteral("present Claude ha finito"), QStringLiteral("stopFrames"),
            QStringLiteral("grow from (694,22) to (570,22)") }));
    // The answers start fully transparent and fade in as the card grows.
    EXPECT_EQ(card->cardView.transcript.first(), QStringLiteral("alpha 0.00"));
    EXPECT_TRUE(hosting->agentCardVisible());
    EXPECT_FALSE(overlay->restingVisible());
    // The bar is hidden by now, yet the hosting still knows it was up, which is what the close
    // further down relies on to bring it back.
    EXPECT_TRUE(hosting->barWasVisible());
    // A settings change while the card is up keeps the bar out.
    writeSetting(UserDefaults::standard(), SettingsKeys::restingBarOpacity, 0.6);
    // Lets any queued reaction to the settings change run; without it the next check could pass
    // before the overlay had noticed the change.
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlay->restingVisible());

    // The answers fade in over the last 65 % of the growth: (0.675 - 0.35) / 0.65 = 0.50. With
    // false as the second argument the alpha is 0, even at 0.9.
    Q_EMIT card->resizeStepped(0.35 + 0.65 / 2, true);
    Q_EMIT card->resizeStepped(0.9, false);
    EXPECT_EQ(
        card->cardView.transcript.mid(1), QStringList({ QStringLiteral("alpha 0.50"), QStringLiteral("alpha 0.00") }));

    // A default render means there is nothing to show, so it closes the card.
    hosting->overlayMain(AgentHUDRender {});
    EXPECT_FALSE(hosting->lastRender().has_value());
    EXPECT_TRUE(overlay->restingVisible());
    // The bar comes back to the same 52 × 16 frame the card grew out of.
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT hud chiusura: barra dopo=(694,22 52x16)")))
        << mark.since().toStdString();
}

TEST_F(AgentCardHostingTest, WithoutACardInTheBuildNothingShowsAndItIsSaidOnce)
{
    AgentCardHosting::Roles withoutCards = roles();
    // Without presenters no card can ever be made, whatever is rendered.
    withoutCards.presenters = nullptr;
    AgentCardHosting bare(
        *overlay, desktop, NotchOverlayControl::makeNull(), withoutCards, GlobalHotKeys::makeNull(), KeyTap::makeNull(), clock, clock);
    const LogMark mark;
    bare.overlayMain(render(QStringLiteral("uno")));
    bare.overlayMain(render(QStringLiteral("due")));
    // Two renders, one line: the missing card is reported the first time only.
    EXPECT_EQ(mark.linesWith(QStringLiteral("riquadro agente non disponibile")).size(), 1);
    EXPECT_FALSE(bare.agentCardVisible());
    // The latest render is kept although nothing could be shown.
    EXPECT_EQ(bare.lastRender()->body, QStringLiteral("due"));
    // With no card the shake must simply do nothing, and the key stays with the application.
    bare.shakeAgentCard();
    EXPECT_FALSE(bare.agentKeyPressed(36));
}

TEST_F(AgentCardHostingTest, HoverExpandsAndCollapsesAfterTwoTicksOutside)
{
    hosting->overlayMain(render(QStringLiteral("Serve il permesso per eseguire i test")));
    desktop->mouse = card->frame->center();
    // The first poll is called by hand. Once the pointer is found inside, the hosting polls by the
    // clock, so the later steps only advance time.
    hosting->pollAgentHover();
    EXPECT_TRUE(hosting->agentHovered());
    EXPECT_TRUE(card->cardView.isExpanded);
    EXPECT_TRUE(hosting->hoverPollRunning());

    // Within the 12 pt margin still counts as inside.
    desktop->mouse = QPointF(card->frame->right() + 8, card->frame->center().y());
    // The pointer is 8 pt past the right edge, at x 870 + 8 = 878, and the polls in these 150 ms
    // must not count it as outside.
    clock.advance(150ms);
    EXPECT_TRUE(hosting->agentHovered());
    EXPECT_EQ(hosting->hoverOutTicks(), 0);

    desktop->mouse = QPointF(100, 700);
    // The pointer is well outside, but a card in motion has no settled frame to measure against,
    // so the 150 ms add nothing to the count.
    card->isAnimating = true;
    clock.advance(150ms);
    EXPECT_EQ(hosting->hoverOutTicks(), 0) << "the count waits while the card animates";
    card->isAnimating = false;
    // Each 50 ms step lets one poll through: the first brings the count to 1, the second collapses
    // the card and ends the polling.
    clock.advance(50ms);
    EXPECT_EQ(hosting->hoverOutTicks(), 1);
    EXPECT_TRUE(hosting->agentHovered()) << "one tick outside is not enough";
    clock.advance(50ms);
    EXPECT_FALSE(hosting->agentHovered());
    EXPECT_FALSE(card->cardView.isExpanded);
    EXPECT_FALSE(hosting->hoverPollRunning());
}

TEST_F(AgentCardHostingTest, CompactCardExpandsOnlyWhenItsTitleOverflows)
{
    hosting->overlayMain(render(QStringLiteral("Breve"), true, QStringLiteral("Il testo intero")));
    desktop->mouse = card->frame->center();
    hosting->pollAgentHover();
    // The title fits, so there is no reason to expand, although a longer text is there.
    EXPECT_FALSE(hosting->agentHovered());
    // The card is already up, so this only swaps its content; the pointer stays over the same
    // frame.
    hosting->overlayMain(render(QStringLiteral("Un titolo decisamente troppo lungo"), true, QString()));
    hosting->pollAgentHover();
    EXPECT_FALSE(hosting->agentHovered()) << "nothing to expand into";
    hosting->overlayMain(render(QStringLiteral("Un titolo decisamente troppo lungo"), true, QStringLiteral("Tutto")));
    hosting->pollAgentHover();
    // An overflowing title and a text to expand into: only both together let the card open.
    EXPECT_TRUE(hosting->agentHovered());
}

TEST_F(AgentCardHostingTest, KeysReachTheCardOnlyWhileItIsHoveredAndExpanded)
{
    hosting->overlayMain(render(QStringLiteral("Domanda con opzioni da scegliere")));
    EXPECT_FALSE(hosting->agentKeyPressed(125)) << "not hovered";
    desktop->mouse = card->frame->center();
    hosting->pollAgentHover();
    ASSERT_TRUE(hosting->agentHovered());
    EXPECT_FALSE(hosting->agentKeyPressed(36)) << "Return with nothing highlighted reaches the application";
    card->cardView.highlighted = true;
    // 76 acts like 36: both activate the highlighted answer, and the key counts as used because
    // there is one.
    EXPECT_TRUE(hosting->agentKeyPressed(76));
    // 125 moves the selection by 1 and 126 by -1, while a code the card does not know, such as 0,
    // is passed on.
    EXPECT_TRUE(hosting->agentKeyPressed(125));
    EXPECT_TRUE(hosting->agentKeyPressed(126));
    EXPECT_FALSE(hosting->agentKeyPressed(0));
    // Only two moves: the 125 pressed before the pointer was over the card never reached it.
    EXPECT_EQ(card->cardView.transcript.filter(QStringLiteral("move")),
        QStringList({ QStringLiteral("move 1"), QStringLiteral("move -1") }));
}

// A keyboard user takes the card with its own shortcut, held only while a card is up: the card opens for the keys
// wherever the pointer is, keeps them while the pointer passes by, and lets them go at the shortcut again.
TEST_F(AgentCardHostingTest, TheCardsShortcutGivesItTheKeysWithoutThePointer)
{
    auto keys = std::make_shared<FakeGlobalHotKeys>();
    // The fixture's hosting goes first, so that two are never attached to the same overlay at
    // once.
    hosting.reset();
    hosting = std::make_unique<AgentCardHosting>(
        *overlay, desktop, NotchOverlayControl::makeNull(), roles(), keys, KeyTap::makeNull(), clock, clock);
    constexpr quint32 id = HotKeyManager::agentCardHotKeyId;
    EXPECT_FALSE(keys->registered.contains(id)) << "no card, no shortcut";

    hosting->overlayMain(render(QStringLiteral("Domanda con opzioni da scegliere")));
    ASSERT_TRUE(keys->registered.contains(id));
    // Key 36 with control and option. It is registered when the card comes up, not when the
    // hosting is built.
    EXPECT_EQ(keys->registered.value(id), qMakePair(quint32(36), KeyTable::carbonControl | KeyTable::carbonOption));
    EXPECT_FALSE(hosting->agentKeyPressed(125)) << "the card has not been taken";

    keys->press(id);
    EXPECT_TRUE(hosting->keyboardHeld());
    EXPECT_TRUE(card->cardView.isExpanded);
    EXPECT_TRUE(hosting->agentKeyPressed(125));

    // The pointer passes over the card and away: the keyboard still holds it.
    desktop->mouse = card->frame->center();
    hosting->pollAgentHover();
    desktop->mouse = QPointF(100, 700);
    // Long enough for the two polls outside that end the hover. The card would collapse here if
    // the keyboard did not hold it.
    clock.advance(150ms);
    ASSERT_FALSE(hosting->agentHovered());
    EXPECT_TRUE(card->cardView.isExpanded);
    EXPECT_TRUE(hosting->agentKeyPressed(126));

    // The same shortcut toggles: a second press lets go, and with no pointer over the card it
    // collapses.
    keys->press(id);
    EXPECT_FALSE(hosting->keyboardHeld());
    EXPECT_FALSE(card->cardView.isExpanded);
    EXPECT_FALSE(hosting->agentKeyPressed(125)) << "let go, the keys are the application's again";

    // The card closing takes the shortcut away and lets go.
    keys->press(id);
    ASSERT_TRUE(hosting->keyboardHeld());
    // Closing by render while the keyboard still holds the card must release both the hold and the
    // shortcut; otherwise the key combination would stay taken with no card to receive it.
    hosting->overlayMain(AgentHUDRender {});
    EXPECT_FALSE(keys->registered.contains(id));
    EXPECT_FALSE(hosting->keyboardHeld());
    // The two presses refused above, before the card was taken and after it was let go, left no
    // move behind.
    EXPECT_EQ(card->cardView.transcript.filter(QStringLiteral("move")),
        QStringList({ QStringLiteral("move 1"), QStringLiteral("move -1") }));
}

// The key tap waits for its handler's answer: Return on an answer that closes the card removes the tap once it has
// answered, never inside the handler, where each would wait for the other.
TEST_F(AgentCardHostingTest, AnAnswerThatClosesTheCardRemovesTheKeyTapOnceAnswered)
{
    // Notes whether remove is called while press is still waiting for the handler, which is the
    // call this case rules out.
    class RecordingTap final : public KeyTap {
    public:
        QStringList transcript;
        bool isAvailable() const override { return true; }
        QString unavailableReason() const override { return {}; }
        bool install(Handler handler) override
        {
            m_handler = std::move(handler);
            transcript << QStringLiteral("install");
            return true;
        }
        void remove() override
        {
            transcript << (m_answering ? QStringLiteral("remove while answering") : QStringLiteral("remove"));
            m_handler = nullptr;
        }
        bool isInstalled() const override { return bool(m_handler); }
        bool press(quint16 code)
        {
            // Raised only for the length of the handler's call, so remove can tell from the flag
            // when it was reached.
            m_answering = true;
            const bool used = m_handler && m_handler(code, 0);
            m_answering = false;
            return used;
        }

    private:
        Handler m_handler;
        bool m_answering = false;
    };
    auto tap = std::make_shared<RecordingTap>();
    hosting.reset();
    hosting = std::make_unique<AgentCardHosting>(
        *overlay, desktop, NotchOverlayControl::makeNull(), roles(), GlobalHotKeys::makeNull(), tap, clock, clock);
    hosting->overlayMain(render(QStringLiteral("Domanda con opzioni da scegliere")));
    desktop->mouse = card->frame->center();
    hosting->pollAgentHover();
    ASSERT_TRUE(hosting->keyTapInstalled());
    card->cardView.highlighted = true;
    // Closes the card from inside the key press: press calls the handler, the handler activates
    // the answer, and the answer sends the empty render.
    card->cardView.chosen = [this] { hosting->overlayMain(AgentHUDRender {}); };
    EXPECT_TRUE(tap->press(36));
    // The card is closed by now, but the tap is still installed because the removal has only been
    // scheduled.
    EXPECT_EQ(tap->transcript.join(QStringLiteral(", ")).toStdString(), "install");
    // The scheduled removal runs as soon as the clock moves, outside the handler.
    clock.advance(1ms);
    EXPECT_EQ(tap->transcript.join(QStringLiteral(", ")).toStdString(), "install, remove");
    EXPECT_FALSE(hosting->keyTapInstalled());
}

// A hosting handed no key tap says so and takes no keys: the pointer over the card installs nothing.
TEST_F(AgentCardHostingTest, AHostingHandedNoKeyTapSaysSoAndTakesNoKeys)
{
    hosting.reset();
    // Taken before the hosting is built, because the missing tap is reported during construction.
    const LogMark mark;
    hosting = std::make_unique<AgentCardHosting>(
        *overlay, desktop, NotchOverlayControl::makeNull(), roles(), GlobalHotKeys::makeNull(), nullptr, clock, clock);
    EXPECT_EQ(mark.linesWith(QStringLiteral("nessun tap dei tasti")).size(), 1);
    hosting->overlayMain(render(QStringLiteral("Domanda con opzioni da scegliere")));
    desktop->mouse = card->frame->center();
    hosting->pollAgentHover();
    // Hovering works as usual without a tap; only the keys are not taken.
    EXPECT_TRUE(hosting->agentHovered());
    EXPECT_FALSE(hosting->keyTapInstalled());
}

TEST_F(AgentCardHostingTest, ListeningWaveAndActionsReachTheirOwners)
{
    QStringList actions;
    QObject::connect(hosting.get(), &AgentCardHosting::agentAction, [&](const QString& action) { actions << action; });
    hosting->overlayMain(render(QStringLiteral("Fatto")));
    hosting->setAgentCardListening(true);
    // Repeating the same state must not start a second wave ticker, hence the single "wave" below.
    hosting->setAgentCardListening(true);
    EXPECT_TRUE(card->cardView.waveLevel);
    EXPECT_EQ(card->cardView.transcript.count(QStringLiteral("wave")), 1);
    Q_EMIT card->actionChosen(QStringLiteral("allow"));
    Q_EMIT card->swipedAway();
    // A chosen action is passed on under its own name, and a swipe is turned into "dismiss".
    EXPECT_EQ(actions, QStringList({ QStringLiteral("allow"), QStringLiteral("dismiss") }));
    EXPECT_FALSE(hosting->foldAgentCardToNotch(nullptr)) << "the bar home has no notch to fold into";
}

// The notch home on a screen with a notch 200 pt wide at the top centre of 1440 × 900.
class NotchHomeHosting : public AgentCardHostingTest {
protected:
    // The notch home is written after the base SetUp, which clears all settings. The hosting
    // already exists at that point, so it has to notice the change when a card comes up.
    void SetUp() override
    {
        AgentCardHostingTest::SetUp();
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
        screens->setPresent(true);
        places->hasNotch = true;
    }
    // The notch flag is set only after the render, because card may still be null before it. A
    // failed ASSERT here leaves just this helper, not the calling case.
    void showNotchCard()
    {
        hosting->overlayMain(render(QStringLiteral("Quale cartella?")));
        ASSERT_NE(card, nullptr);
        card->notch = true;
    }
};

TEST_F(NotchHomeHosting, OpenCardFoldsIntoTheWingsWithItsLogoOnTheirs)
{
    showNotchCard();
    // Keeps the fold open, so the state in the middle of it can be checked.
    card->holdCloses = true;
    int folded = 0;
    ASSERT_TRUE(hosting->foldAgentCardToNotch([&] { ++folded; }));
    // The target is the whole of the wings (572 to 868), not the notch, and the logo rectangle is
    // passed on unchanged.
    EXPECT_EQ(card->closes, QStringList({ QStringLiteral("into (572,868 296x32) logo (14,6 20x20)") }));
    EXPECT_EQ(folded, 0) << "the completion waits for the fold to end";
    EXPECT_FALSE(hosting->birthAnchor()) << "the close took its target; the anchor is spent";
    EXPECT_FALSE(hosting->foldAgentCardToNotch([&] { ++folded; })) << "a card already folding is not up";
    // Ends the fold by hand: the card hides and the first completion runs. The refused second fold
    // never adds its own, so the count stays at 1.
    card->finishClose();
    EXPECT_EQ(folded, 1);
    EXPECT_FALSE(card->visible);
}

TEST_F(NotchHomeHosting, FoldWithoutAWingLogoShrinksTheCardAndLeavesItsLogoInPlace)
{
    // No logo on the wings means no logo target, so the close is asked for without one and records
    // "-".
    places->logo.reset();
    showNotchCard();
    // An empty completion is allowed.
    ASSERT_TRUE(hosting->foldAgentCardToNotch(nullptr));
    EXPECT_EQ(card->closes, QStringList({ QStringLiteral("into (572,868 296x32) logo -") }));
}

// Every case where the card cannot fold answers no and leaves the card as it was.
TEST_F(NotchHomeHosting, RefusesWhereThereIsNothingToFoldInto)
{
    // Each row puts exactly one obstacle in the way of a card that could otherwise fold.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const QList<Case> cases {
        { "bar home", [] { writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("bar")); } },
        { "no notched screen", [this] { screens->setPresent(false); } },
        { "card built for the bar", [this] { card->notch = false; } },
        { "no wings on the target screen", [this] { places->wingsOpen = false; } },
        { "card closing", [this] { card->isClosing = true; } },
        { "card hidden", [this] { card->visible = false; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the first round the card is already up, so this only refreshes its content and
        // sets notch again, which undoes the row that cleared it.
        showNotchCard();
        card->closes.clear();
        c.arrange();
        int folded = 0;
        // A refusal must have no side effects: no close, no completion called, and no anchor left
        // behind that would give the next opening a wrong start.
        EXPECT_FALSE(hosting->foldAgentCardToNotch([&] { ++folded; }));
        EXPECT_TRUE(card->closes.isEmpty());
        EXPECT_EQ(folded, 0);
        EXPECT_FALSE(hosting->birthAnchor());
        // Back to a card up in the notch home for the next case.
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
        // Everything the rows changed is put back, apart from the notch flag, which showNotchCard
        // sets. A row left in force would make the following ones refuse for the wrong reason.
        screens->setPresent(true);
        places->wingsOpen = true;
        card->isClosing = false;
        card->visible = true;
    }
}

// Opened from an alert the card grows out of the wings that showed it; a plain notch card out of the
// notch, and a plain close goes back into it.
TEST_F(NotchHomeHosting, CardOpenedFromTheAlertGrowsOutOfTheWings)
{
    // Must be set before the render, since the start rectangle is chosen while the card opens.
    places->alertShown = true;
    hosting->overlayMain(render(QStringLiteral("Quale cartella?")));
    ASSERT_NE(card, nullptr);
    // Starts at the wings' x 572 rather than the notch's 620, and ends at 720 - 150 = 570, 868 -
    // 100 = 768.
    EXPECT_TRUE(card->transcript.contains(QStringLiteral("grow from (572,868) to (570,768)")))
        << card->transcript.join(u'|').toStdString();
    EXPECT_FALSE(hosting->birthAnchor()) << "spent once the card is open";

    hosting->overlayMain(AgentHUDRender {});
    // The wings count as open here, yet only a fold aims at them.
    EXPECT_EQ(card->closes.last(), QStringLiteral("into (620,868 200x32) logo -"))
        << "a plain close goes into the notch";
    places->alertShown = false;
    card->transcript.clear();
    hosting->overlayMain(render(QStringLiteral("Fatto")));
    // The wings are still open but show no alert, so the start is the notch at x 620. The alert of
    // the first opening has left no trace.
    EXPECT_TRUE(card->transcript.contains(QStringLiteral("grow from (620,868) to (570,768)")));
}
