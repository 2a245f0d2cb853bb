/*
 * Drives the caret indicator from placement to pixels. A plausible caret shows a panel beside it;
 * without one, the indicator signals that the pill should take over the phase, and later that this
 * has ended. The fixture records those signals, and its manual clock moves only when told. Later
 * tests go through the setting and the control used by the rest of the program, and the last one
 * renders the view and measures its contrast. Settings and the remembered caret point are shared
 * by the process, so tests reset what they touch.
 */
#include "core/SettingsKeys.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/caret/CaretIndicator.h"
#include "overlay/caret/CaretIndicatorHome.h"
#include "overlay/caret/CaretIndicatorLook.h"
#include "overlay/caret/CaretIndicatorView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include "support/Contrast.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {
// One received signal. An absent phase means that the fall-back is over, not that something is
// missing.
struct Fallback {
    std::optional<CaretIndicatorPhase> phase;
    QDateTime at;
};

struct IndicatorFixture : ::testing::Test {
    ManualClock clock;
    // The manual clock serves as both clock and scheduler. It is declared first so that it is
    // destroyed after the indicator that uses it.
    CaretIndicator indicator { UserDefaults::standard(), clock, clock };
    std::vector<Fallback> fallbacks;
    std::vector<std::optional<int>> fallbackWords;

    IndicatorFixture()
    {
        // Both settings are cleared so that the defaults apply: the indicator on, and the label
        // texts in the language the tests expect.
        removeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator);
        removeSetting(UserDefaults::standard(), SettingsKeys::appLanguage);
        QObject::connect(&indicator, &CaretIndicator::fellBack,
            [this](std::optional<CaretIndicatorPhase> phase, const QDateTime& at) { fallbacks.push_back({ phase, at }); });
        QObject::connect(&indicator, &CaretIndicator::fallbackWordsChanged,
            [this](std::optional<int> words) { fallbackWords.push_back(words); });
    }
    // The standard store outlives the fixture, and a test may have switched the indicator off.
    ~IndicatorFixture() override { removeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator); }

    // Builds the placement of a caret that was found, with a line height of 18 unless the test is
    // about that height.
    static CaretPlacement at(QRectF rect, double lineHeight = 18)
    {
        CaretPlacement placement;
        placement.rect = rect;
        placement.lineHeight = lineHeight;
        placement.strategy = CaretStrategy::axBounds;
        return placement;
    }
};
} // namespace

TEST_F(IndicatorFixture, ShowsBesideTheCaretAndKeepsItsTimeBaseIntoWriting)
{
    const LogMark mark;
    // Taken before the update, to compare with the model's start time after the clock has moved.
    const QDateTime start = clock.now();
    indicator.update(CaretIndicatorPhase::listening, at(QRectF(100, 300, 1, 18)));
    ASSERT_TRUE(indicator.isShown());
    EXPECT_TRUE(indicator.view()->isTicking());
    EXPECT_EQ(indicator.view()->lineHeight(), 18);
    EXPECT_EQ(indicator.view()->labelText(), QStringLiteral("Ascolto…"));
    EXPECT_FALSE(mark.linesWith(QStringLiteral("caret: al cursore, fase=listening h=18")).isEmpty());
    ASSERT_EQ(fallbacks.size(), 1u) << "showing at the caret ends a fall-back";
    EXPECT_FALSE(fallbacks[0].phase);

    // Time passes between the phases, so a start time reset on entering writing would differ from
    // the first one by 1.5 s.
    clock.advance(std::chrono::milliseconds(1500));
    indicator.enterWriting();
    EXPECT_EQ(indicator.model().startedAt, start);
    EXPECT_EQ(indicator.model().caret, QRectF(100, 300, 1, 18));
    EXPECT_EQ(indicator.view()->phase(), CaretIndicatorPhase::writing);

    indicator.setWords(1);
    EXPECT_EQ(indicator.view()->labelText(), QStringLiteral("Scrivo… · 1 parola"));
    // The count makes the label longer, and the panel must grow with it or the text would be cut.
    EXPECT_EQ(indicator.panel()->size(), indicator.view()->contentSize()) << "resized to the new label";
    EXPECT_TRUE(fallbackWords.empty()) << "the pill gets no count while the indicator is at the caret";

    // Showing already sent one signal, so the count is compared with this value and not with zero.
    const size_t before = fallbacks.size();
    indicator.hide();
    EXPECT_FALSE(indicator.isShown());
    EXPECT_FALSE(indicator.view()->isTicking());
    EXPECT_EQ(fallbacks.size(), before) << "hiding after the caret tells the pill nothing";
    // Hiding resets the whole model, so the next dictation does not inherit the old caret or start
    // time.
    EXPECT_EQ(indicator.model(), CaretIndicatorModel {});
}

TEST_F(IndicatorFixture, WithoutAPlausibleCaretThePillTakesThePhase)
{
    // A caret was found here, but at 400 it is too tall to be believed, so it must end like no
    // caret at all.
    CaretPlacement tooTall = at(QRectF(100, 300, 1, 400));
    for (const CaretPlacement& placement : { CaretPlacement::pill(), tooTall }) {
        // Emptied on each round, so that exactly one signal is counted for each placement.
        fallbacks.clear();
        const LogMark mark;
        indicator.update(CaretIndicatorPhase::listening, placement);
        EXPECT_FALSE(indicator.isShown());
        EXPECT_FALSE(mark.linesWith(QStringLiteral("caret: ripiego pillola, fase=listening")).isEmpty());
        ASSERT_EQ(fallbacks.size(), 1u);
        EXPECT_EQ(fallbacks[0].phase, CaretIndicatorPhase::listening);
        // The pill receives the model's own start time, so its elapsed time agrees with the
        // indicator's.
        EXPECT_EQ(fallbacks[0].at, indicator.model().startedAt);
    }
    indicator.setWords(3);
    EXPECT_TRUE(fallbackWords.empty()) << "words in the listening phase change nothing";
    indicator.enterWriting();
    indicator.setWords(3);
    // Only the call made while writing got through; the earlier one, with the same number, left no
    // trace.
    EXPECT_EQ(fallbackWords, (std::vector<std::optional<int>> { 3 }));
    // Drops the signals of the listening and writing phases, leaving only what hiding sends.
    fallbacks.clear();
    indicator.hide();
    ASSERT_EQ(fallbacks.size(), 1u);
    EXPECT_FALSE(fallbacks[0].phase) << "hiding ends the fall-back";
}

TEST_F(IndicatorFixture, LineHeightFontAndBarsOnly)
{
    CaretPlacement placement = at(QRectF(100, 300, 1, 18), 10);
    // Updates may follow one another without hiding in between; each takes over the new
    // placement's line height.
    indicator.update(CaretIndicatorPhase::listening, placement);
    EXPECT_EQ(indicator.view()->lineHeight(), 14) << "a hint of 10 gives 14";
    placement.lineHeight = 60;
    indicator.update(CaretIndicatorPhase::listening, placement);
    EXPECT_EQ(indicator.view()->lineHeight(), 40);
    placement.barsOnly = true;
    placement.lineHeight = 18;
    indicator.update(CaretIndicatorPhase::listening, placement);
    // At line height 18 the scale is 1.3, so the bars take 22.8, rounded up to 23. The label adds
    // nothing, and the panel must shrink to match.
    EXPECT_EQ(indicator.view()->contentSize().width(), int(std::ceil(16 * 1.3 + 2)));
    EXPECT_EQ(indicator.panel()->width(), int(std::ceil(16 * 1.3 + 2)));
}

TEST_F(IndicatorFixture, NothingIsReadThroughAccessibilityWhileTheIndicatorIsOff)
{
    // Counts the searches for the caret, since a hidden indicator alone would not prove that none
    // was made.
    int locates = 0;
    const auto locate = [&] {
        ++locates;
        CaretLocator::CaretDiagnosis diagnosis;
        diagnosis.placement = at(QRectF(100, 300, 1, 18));
        return diagnosis;
    };
    writeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator, false);
    // The setting is checked before the search runs, so the callback must not be called at all.
    EXPECT_FALSE(indicator.showWhileRecording(locate));
    EXPECT_EQ(locates, 0);
    EXPECT_FALSE(indicator.isShown());
    writeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator, true);
    EXPECT_TRUE(indicator.showWhileRecording(locate));
    EXPECT_EQ(locates, 1);
    EXPECT_TRUE(indicator.isShown());
    ASSERT_TRUE(lastCaretPoint());
    // A successful search also stores the caret's centre, (100.5, 309), for others to read through
    // lastCaretPoint.
    EXPECT_EQ(lastCaretPoint()->point, QRectF(100, 300, 1, 18).center());
    // The point belongs to the process and would otherwise leak into later tests.
    clearCaretPoint();
}

TEST_F(IndicatorFixture, TheHomeDrivesTheIndicatorThroughItsControl)
{
    // The home takes shared ownership, so this test makes its own indicator instead of using the
    // fixture's member.
    auto shared = std::make_shared<CaretIndicator>(UserDefaults::standard(), clock, clock);
    // Captured by reference: assigning to it later changes what the next search finds.
    CaretPlacement next = CaretPlacement::pill();
    CaretIndicatorHome home(shared, [&] {
        CaretLocator::CaretDiagnosis diagnosis;
        diagnosis.placement = next;
        return diagnosis;
    });
    std::vector<std::optional<CaretIndicatorPhase>> phases;
    QObject::connect(&home, &CaretIndicatorControl::fellBack,
        [&](std::optional<CaretIndicatorPhase> phase, const QDateTime&) { phases.push_back(phase); });
    // The result tells whether the pill is needed: true here, and false below once a caret is
    // found.
    EXPECT_TRUE(home.showListening()) << "no caret: the pill takes the phase";
    // The home counts as showing even though no panel is up, because the pill shows the phase for
    // it.
    EXPECT_TRUE(home.isShowing());
    home.showWriting();
    EXPECT_EQ(phases,
        (std::vector<std::optional<CaretIndicatorPhase>> {
            CaretIndicatorPhase::listening, CaretIndicatorPhase::writing }));
    home.hide();
    EXPECT_FALSE(home.isShowing());
    // The same home now finds a caret, so a fall-back must not stick from one session to the next.
    next = at(QRectF(100, 300, 1, 18));
    EXPECT_FALSE(home.showListening());
    EXPECT_TRUE(shared->isShown());
    home.hide();
    clearCaretPoint();
}

// The label reads on a text field of any shade: on a composited desktop the panel is see-through, so
// the field shows under it. Contrast between the darkest and lightest pixels of the label's region.
TEST(CaretIndicatorInk, LabelReadsOnLightAndDarkFields)
{
    const auto luminance = [](QRgb pixel) { return relativeLuminance(QColor(pixel)); };
    struct Row {
        const char* name;
        QColor field;
        std::optional<QString> barColour;
    };
    // Light and dark fields are crossed with the default and a white bar colour, because the label
    // has to read both when the field resembles the capsule and when it is its opposite.
    const Row rows[] = {
        { "white field, default bar", Qt::white, std::nullopt },
        { "cream field, default bar", QColor(0xFA, 0xF6, 0xEE), std::nullopt },
        { "black field, default bar", Qt::black, std::nullopt },
        { "white field, white bar", Qt::white, QStringLiteral("#FFFFFF") },
        { "dark field, white bar", QColor(0x20, 0x20, 0x20), QStringLiteral("#FFFFFF") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.barColour)
            writeSetting(UserDefaults::standard(), SettingsKeys::restingBarColor, *row.barColour);
        else
            removeSetting(UserDefaults::standard(), SettingsKeys::restingBarColor);
        CaretIndicatorView view(nullptr, UserDefaults::standard(), Clock::system(), Scheduler::main());
        view.setLineHeight(18);
        view.setPhase(CaretIndicatorPhase::writing);
        view.setWords(8);
        // Sized after the phase and words are set, since both change the width of the label.
        view.resize(view.contentSize());
        QImage image(view.size(), QImage::Format_ARGB32);
        // The field's colour is painted first and stands in for the window under a see-through
        // panel.
        image.fill(row.field);
        // Only the children flag is passed: with the window background flag Qt would paint over
        // the field first.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The start values are the wrong way round on purpose, so that the first pixel replaces
        // both.
        double darkest = 1;
        double lightest = 0;
        // Skips the bars, whose ink could supply the contrast even if the label had none: 28.3
        // rounds up to column 29.
        const int from = int(std::ceil(CaretIndicatorLook::labelX(18)));
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < image.width(); ++x) {
                darkest = std::min(darkest, luminance(image.pixel(x, y)));
                lightest = std::max(lightest, luminance(image.pixel(x, y)));
            }
        // The WCAG contrast ratio, from 1 for equal shades to 21 for black on white; 4.5 is its
        // minimum for normal text.
        EXPECT_GE((lightest + 0.05) / (darkest + 0.05), 4.5) << darkest << " … " << lightest;
    }
    removeSetting(UserDefaults::standard(), SettingsKeys::restingBarColor);
}
