/*
 * Drives QVToastCenter on clocks advanced by hand and samples ToastLook, ToastTextFade and
 * ToastMotion at fixed moments, so no test waits for real time. A show while no toast is up plays
 * the cue and starts a 1700 ms countdown; a show while one is up replaces the text and restarts
 * the countdown without a cue. The look, fade and motion tests need no centre, since those values
 * are computed from the kind, text, width or elapsed time passed in.
 */
#include "uikit/QVToastCenter.h"
#include "uikit/ToastLook.h"

#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct ToastFixture : ::testing::Test {
    ManualClock clock;
    int cues = 0;
    // One ManualClock serves both as the source of time and as the scheduler, so a single
    // advance() moves the two together. The centre is declared last: members are destroyed in
    // reverse order, so it goes before the clock and the counter its cue captures.
    QVToastCenter center { clock, clock, [this] { ++cues; } };
};

TEST_F(ToastFixture, ABurstKeepsOneToastWithTheLatestTextAndOneCue)
{
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    clock.advance(500ms);
    center.showToast(QStringLiteral("Audio eliminato"), QVToastCenter::Kind::off);
    EXPECT_EQ(cues, 1);
    EXPECT_EQ(center.text(), QStringLiteral("Audio eliminato"));
    EXPECT_EQ(center.kind(), QVToastCenter::Kind::off);
    // The second show restarted the countdown at 500 ms, so it ends at 500 + 1700 = 2200 ms. Had
    // the first countdown run on, the toast would already have gone at 1700 ms.
    clock.advance(1699ms); // 2.199 s after the first show
    EXPECT_TRUE(center.isVisible());
    clock.advance(1ms);
    EXPECT_FALSE(center.isVisible());
}

TEST_F(ToastFixture, AShowAfterTheHideEntersAgainWithItsCue)
{
    center.showToast(QStringLiteral("Pacchetto rimosso"), QVToastCenter::Kind::success);
    clock.advance(1700ms);
    ASSERT_FALSE(center.isVisible());
    center.showToast(QStringLiteral("Esportazione non riuscita"), QVToastCenter::Kind::off);
    EXPECT_TRUE(center.isVisible());
    EXPECT_EQ(cues, 2);
    // The clock has not moved since the second show, so the change must carry that moment and not
    // the time of the hide or of the first entrance.
    EXPECT_EQ(center.changedAt(), clock.uptime());
}

// A centre given no scheduler keeps no time: its toast shows and stays, and the first one says so. Given one, the
// toast showing goes after its countdown, and so does the next.
TEST(ToastCenter, GivenNoSchedulerItsToastStaysAndSaysSoOnceUntilItIsGivenOne)
{
    ManualClock clock;
    int cues = 0;
    QVToastCenter center(clock, [&cues] { ++cues; });
    // Created ahead of the first show, because the log line counted below is written while the
    // toasts are shown.
    const LogMark mark;
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    center.showToast(QStringLiteral("Audio eliminato"), QVToastCenter::Kind::off);
    EXPECT_TRUE(center.isVisible());
    EXPECT_EQ(center.text(), QStringLiteral("Audio eliminato"));
    EXPECT_EQ(cues, 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("nessuno scheduler dato")).size(), 1);

    center.keepTimeOn(clock);
    // The cast picks the Scheduler part of the ManualClock before the addresses are compared; a
    // base class part may lie at another address than the whole object.
    EXPECT_EQ(&center.scheduler(), static_cast<Scheduler*>(&clock));
    clock.advance(QVToastCenter::visibleFor - std::chrono::milliseconds(1));
    EXPECT_TRUE(center.isVisible());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(center.isVisible());

    center.showToast(QStringLiteral("Pacchetto rimosso"), QVToastCenter::Kind::success);
    clock.advance(QVToastCenter::visibleFor);
    EXPECT_FALSE(center.isVisible());
}

// Given another scheduler while a toast counts down, the centre keeps time on that one only: the countdown on the
// one before is cancelled (left running, it would hide the toast early), and the toast goes after a whole countdown on
// the new one.
TEST(ToastCenter, KeepingTimeOnAnotherSchedulerMovesTheCountdownThere)
{
    ManualClock before;
    ManualClock after;
    QVToastCenter center(before, before, [] {});
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    // Leaves 700 ms of the first countdown, so the later advance of the same clock by a whole
    // visibleFor would pass its end if it were still pending.
    before.advance(1000ms);
    center.keepTimeOn(after);
    before.advance(QVToastCenter::visibleFor);
    EXPECT_TRUE(center.isVisible()) << "the countdown on the scheduler before still ran";
    after.advance(QVToastCenter::visibleFor - 1ms);
    EXPECT_TRUE(center.isVisible());
    after.advance(1ms);
    EXPECT_FALSE(center.isVisible());
}

TEST_F(ToastFixture, AReplacedTextCrossFadesFromTheOldOneButAnEntranceDoesNot)
{
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    // The first show is an entrance: no toast was up, so there is no old text to fade from.
    EXPECT_TRUE(center.previousText().isEmpty());
    clock.advance(500ms);
    center.showToast(QStringLiteral("Audio eliminato"), QVToastCenter::Kind::off);
    EXPECT_EQ(center.previousText(), QStringLiteral("Trascrizione copiata"));
    EXPECT_EQ(center.textChangedAt(), clock.uptime());
    // The same text again restarts the countdown but starts no new fade.
    const auto changed = center.textChangedAt();
    // Time has to pass before the repeated show, or a rewritten stamp would equal the old one. The
    // text change stays at 500 ms after the first show, not 800 ms.
    clock.advance(300ms);
    center.showToast(QStringLiteral("Audio eliminato"), QVToastCenter::Kind::off);
    EXPECT_EQ(center.textChangedAt(), changed);
    // Counted from the repeated show, which restarted the countdown, so the toast is hidden
    // exactly here.
    clock.advance(1700ms);
    ASSERT_FALSE(center.isVisible());
    // A new entrance shows its text alone, whatever the hidden toast said.
    center.showToast(QStringLiteral("Pacchetto rimosso"), QVToastCenter::Kind::success);
    EXPECT_TRUE(center.previousText().isEmpty());
}

TEST(ToastLook, TheTextCrossFade)
{
    struct Row {
        std::chrono::milliseconds since;
        double oldOpacity;
        double newOpacity;
        bool settled;
    };
    // The samples fit a straight fade of 200 ms: at 100 ms both texts stand at 100 / 200 = 0.5. At
    // 200 ms the fade has settled, and the 5 s row checks that the opacities stay within 0 and 1
    // afterwards.
    for (const Row& row : { Row { 0ms, 1, 0, false }, Row { 100ms, 0.5, 0.5, false }, Row { 200ms, 0, 1, true },
             Row { 5s, 0, 1, true } }) {
        SCOPED_TRACE(row.since.count());
        const ToastTextFade fade = ToastTextFade::at(row.since);
        EXPECT_DOUBLE_EQ(fade.oldOpacity, row.oldOpacity);
        EXPECT_DOUBLE_EQ(fade.newOpacity, row.newOpacity);
        EXPECT_EQ(fade.settled, row.settled);
    }
}

TEST(ToastLook, BadgeAndCapsuleFollowTheKind)
{
    struct Row {
        QVToastCenter::Kind kind;
        QColor badge;
        const char* symbol;
        double symbolSize;
    };
    for (const Row& row : { Row { QVToastCenter::Kind::success, QColor(91, 174, 110), "checkmark", 13 },
             Row { QVToastCenter::Kind::off, QColor(224, 92, 84), "minus", 15 } }) {
        SCOPED_TRACE(row.symbol);
        const ToastLook look = ToastLook::make(row.kind, QStringLiteral("Quenvale è attivo"));
        // rgb() leaves the alpha out, so only the hue of the badge, and of the fill below, is
        // fixed here, not how opaque it is.
        EXPECT_EQ(look.badge.rgb(), row.badge.rgb());
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.symbolSize, row.symbolSize);
        EXPECT_EQ(look.fill.rgb(), QColor(46, 44, 49).rgb());
        EXPECT_EQ(look.badgeRect.left(), 12);
        EXPECT_EQ(look.badgeRect.width(), 26);
        // The text starts after the left margin of 12, the badge of 26 and a gap of 12, at 50. Its
        // width depends on the font, so the right margin of 20 is measured from the text's own
        // edge, with 1 px allowed for rounding.
        EXPECT_DOUBLE_EQ(look.textRect.left(), 12 + 26 + 12);
        EXPECT_NEAR(look.size.width() - look.textRect.right(), 20, 1.0);
        const QRectF frame = look.frameIn(600);
        EXPECT_DOUBLE_EQ(frame.top(), 16);
        EXPECT_DOUBLE_EQ(frame.center().x(), 300);
    }
}

TEST(ToastLook, EntranceSpringsInAndExitFadesOut)
{
    const ToastMotion start = ToastMotion::at(true, 0ms, 48);
    EXPECT_DOUBLE_EQ(start.scale, 0.92);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_FALSE(start.settled);
    // Three seconds is far past the spring's movement. Once settled, scale and opacity must be
    // exactly 1, with no remainder of the oscillation left in the drawn toast.
    const ToastMotion later = ToastMotion::at(true, 3s, 48);
    EXPECT_TRUE(later.settled);
    EXPECT_DOUBLE_EQ(later.scale, 1);
    EXPECT_DOUBLE_EQ(later.opacity, 1);
    // Halfway through the 280 ms exit only a range is required, so the easing curve may change
    // while the end, with opacity exactly 0, may not.
    const ToastMotion leaving = ToastMotion::at(false, 140ms, 48);
    EXPECT_GT(leaving.opacity, 0);
    EXPECT_LT(leaving.opacity, 1);
    EXPECT_TRUE(ToastMotion::at(false, 280ms, 48).settled);
    EXPECT_DOUBLE_EQ(ToastMotion::at(false, 280ms, 48).opacity, 0);
}

} // namespace
