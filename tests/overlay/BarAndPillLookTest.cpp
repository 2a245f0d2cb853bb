/*
 * Checks what the dictation pill and the resting bar are told to draw, without painting anything.
 * Most tests fill an Input, hand it to describe() and compare the returned Render's rectangles,
 * fonts and colours with exact numbers. An Input is often reused and changed step by step within a
 * test, so a later check also rests on the fields set before it. The keycap pop is different: it
 * lives in a RestingMorphView and moves with a ManualClock. The resting-bar tests run on a fixture
 * that empties the shared settings store around each test.
 */
#include "overlay/OverlayHelpers.h"
#include "overlay/PillLook.h"
#include "overlay/RestingLook.h"
#include "overlay/RestingMorphView.h"

#include "platform/UserDefaults.h"
#include "support/ManualClock.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

// 13 bars of 1.5 and 12 gaps of 2.25 make 19.5 + 27 = 46.5, and centring that in a width of 70
// leaves (70 - 46.5) / 2 = 11.75 on the left. The capsule is the pill inset by 1 on every side, so
// it is 26 high and its ends have radius 13.
TEST(PillLook, WaveformGeometryOfTheSmallPill)
{
    PillLook::Input input;
    input.size = QSizeF(70, 28);
    input.ink = Qt::white;
    const PillLook::Render render = PillLook::describe(input);
    ASSERT_EQ(render.bars.size(), 13);
    EXPECT_DOUBLE_EQ(render.bars[0].rect.width(), 1.5);
    EXPECT_DOUBLE_EQ(render.bars[0].rect.left(), 11.75);
    EXPECT_DOUBLE_EQ(render.bars[1].rect.left() - render.bars[0].rect.right(), 2.25);
    EXPECT_DOUBLE_EQ(render.bars[12].rect.right() - render.bars[0].rect.left(), 46.5);
    EXPECT_EQ(render.capsule, QRectF(1, 1, 68, 26));
    EXPECT_DOUBLE_EQ(render.capsuleRadius, 13);
    for (const PillLook::Bar& bar : render.bars) {
        EXPECT_DOUBLE_EQ(bar.rect.center().y(), 14) << "centred vertically";
        // The floor equals the bar width, so a bar is at least as high as it is wide.
        EXPECT_GE(bar.rect.height(), 1.5);
    }
}

TEST(PillLook, LevelRisesFastAndFallsSlowly)
{
    double lvl = 0;
    // Each step towards 1 halves what is left, so 40 steps leave about 2^-40, far inside the
    // tolerance below.
    for (int i = 0; i < 40; ++i)
        lvl = PillLook::smoothLevel(lvl, 1);
    EXPECT_NEAR(lvl, 1, 1e-9);
    EXPECT_DOUBLE_EQ(PillLook::smoothLevel(0.2, 0.6), 0.4) << "a rise closes half the gap";
    // A fall keeps nine tenths of the level per step, so 16 steps from almost exactly 1 leave
    // 0.9^16, about 0.185.
    for (int i = 0; i < 16; ++i)
        lvl = PillLook::smoothLevel(lvl, 0);
    EXPECT_NEAR(lvl, std::pow(0.9, 16), 1e-6);
    EXPECT_NEAR(lvl, 0.185, 0.001);

    PillLook::Input input;
    input.size = QSizeF(70, 28);
    input.level = 1;
    // Share of the full height for each of the 13 bars. At level 1 the wave may add up to 35 %:
    // bar 5 has share 1.0, so it moves between 14 and 14 * 1.35 = 18.9.
    const auto& heights = std::array { 0.14, 0.14, 0.3, 0.55, 0.8, 1.0, 0.7, 1.0, 0.8, 0.45, 0.3, 0.14, 0.14 };
    for (double t : { 0.0, 0.13, 0.71 }) {
        input.waveSeconds = t;
        const PillLook::Render render = PillLook::describe(input);
        for (size_t i = 0; i < heights.size(); ++i) {
            const double h = render.bars[qsizetype(i)].rect.height();
            EXPECT_GE(h, std::max(1.5, 14 * heights[i] * 1.0) - 1e-9);
            EXPECT_LE(h, std::max(1.5, 14 * heights[i] * 1.35) + 1e-9);
        }
    }
    // The input still has level 1 and the last wave time, 0.71, so a height of 14 * 0.12 = 1.68
    // shows that busy overrides both. It also lies above the 1.5 floor, so the 12 % itself is
    // measured.
    input.busy = true;
    const PillLook::Render busy = PillLook::describe(input);
    EXPECT_DOUBLE_EQ(busy.bars[5].rect.height(), 14 * 1.0 * 0.12) << "processing: still bars at 12 %";
}

TEST(PillLook, PhaseLabelFitsOnlyWhereThereIsRoom)
{
    PillLook::Input input;
    input.phase = CaretIndicatorPhase::writing;
    // The word count lengthens the label, and that is what pushes it out of the small pill;
    // without a count the same phase fits further down.
    input.words = 1;
    input.size = QSizeF(70, 28);
    const PillLook::Render small = PillLook::describe(input);
    EXPECT_TRUE(small.text.isEmpty()) << "the text does not fit the small pill";
    ASSERT_EQ(small.bars.size(), 4);
    const double group = small.bars[3].rect.right() - small.bars[0].rect.left();
    EXPECT_NEAR(small.bars[0].rect.left() + group / 2, 35, 1e-9) << "the bars alone are centred";

    input.size = QSizeF(900, 160);
    const PillLook::Render large = PillLook::describe(input);
    EXPECT_TRUE(large.text.contains(QStringLiteral(" \u00B7 1 "))) << large.text.toStdString();
    EXPECT_GT(large.textRect.left(), large.bars[3].rect.right());

    // The count of 1 is still set here, so it is the phase that keeps it out of the text.
    input.phase = CaretIndicatorPhase::listening;
    const PillLook::Render listening = PillLook::describe(input);
    EXPECT_FALSE(listening.text.contains(QStringLiteral("\u00B7"))) << "no word count while listening";

    // Without a count both phases' labels fit the pill of scale 1: its text is 9 logical pixels.
    input.size = QSizeF(70, 28);
    input.words.reset();
    for (const CaretIndicatorPhase phase : { CaretIndicatorPhase::listening, CaretIndicatorPhase::writing }) {
        input.phase = phase;
        const PillLook::Render pill = PillLook::describe(input);
        SCOPED_TRACE(PillLook::phaseLabel(phase).toStdString());
        EXPECT_EQ(pill.text, PillLook::phaseLabel(phase)) << "only the bars show";
        EXPECT_EQ(pill.font.pixelSize(), 9);
        // The text must end by 70 - 3.2 = 66.8, which leaves a margin before the pill's right end.
        EXPECT_LE(pill.textRect.left() + QFontMetricsF(pill.font).horizontalAdvance(pill.text), 70 - 0.8 * 4);
    }
}

// A failed dictation's pill holds a red cross centred in half its height, and no bars or text, in any phase.
TEST(PillLook, AFailedDictationIsACrossInPlaceOfTheBars)
{
    PillLook::Input input;
    input.size = QSizeF(70, 28);
    input.level = 0.8;
    input.failed = true;
    // Run once without a phase and once with one: the failure has to win over the level's bars and
    // over the phase's bars and label.
    for (const std::optional<CaretIndicatorPhase> phase :
        { std::optional<CaretIndicatorPhase>(), std::optional(CaretIndicatorPhase::listening) }) {
        input.phase = phase;
        const PillLook::Render render = PillLook::describe(input);
        EXPECT_TRUE(render.bars.isEmpty());
        EXPECT_TRUE(render.text.isEmpty());
        ASSERT_EQ(render.mark.size(), 2);
        // Half of 28 is 14, so the cross reaches 7 to each side of the centre (35, 14): x from 28
        // to 42, y from 7 to 21.
        EXPECT_EQ(render.mark[0], QLineF(28, 7, 42, 21));
        EXPECT_EQ(render.mark[1], QLineF(42, 7, 28, 21));
        EXPECT_EQ(render.markColor, OverlayHelpers::errorMarkColor());
        EXPECT_GT(render.markWidth, 2);
    }
    input.failed = false;
    EXPECT_TRUE(PillLook::describe(input).mark.isEmpty());
}

// The overlays' text is sized in logical pixels like every length they draw, never in points that
// grow with the screen's dots per inch.
TEST(OverlayFonts, LabelsAreSizedInLogicalPixels)
{
    struct Row {
        const char* name;
        QFont font;
        int pixels;
    };
    const Row rows[] = {
        { "button label", OverlayHelpers::restingLabelFont(), 15 },
        { "keycap", OverlayHelpers::restingKeycapFont(), 13 },
        { "pill phase, scale 1", PillLook::phaseFont(0.8), 9 },
        { "pill phase, scale 2", PillLook::phaseFont(2), 22 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.font.pixelSize(), row.pixels);
        // Qt reports a point size of -1 for a font whose size was set in pixels, so a negative
        // value proves the unit.
        EXPECT_LT(row.font.pointSizeF(), 0) << "sized in points";
    }
}

namespace {
// Empties the standard store before and after each test, so a setting left by one test cannot
// change the default look another one expects.
class RestingLookTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().removeAll(); }
    void TearDown() override { UserDefaults::standard().removeAll(); }
};
} // namespace

TEST_F(RestingLookTest, CapsuleAtRestSitsNearItsEdge)
{
    RestingLook::Input input;
    input.bounds = QSizeF(52, 16);
    input.activeTarget = QSizeF(120, 36);
    struct Row {
        const char* name;
        QString edge;
        QSizeF bounds;
        RestingLook::Settings settings;
        QRectF expected;
    };
    RestingLook::Settings thick;
    thick.thickness = 20;
    RestingLook::Settings centred;
    centred.edgeMargin = 4;
    // Here y grows downwards inside the view. At the bottom edge the capsule ends at 5 + 8 = 13,
    // which is 3 above the view's 16; at the top it starts at 3. A thickness of 20 forces a length
    // of 4 * 20 = 80 in place of 44.
    const Row rows[] = {
        { "bottom: 3 pt above the view's bottom", "bottom", { 52, 16 }, {}, { 4, 5, 44, 8 } },
        { "top: 3 pt below the view's top", "top", { 52, 16 }, {}, { 4, 3, 44, 8 } },
        { "left stands, 3 pt from the screen edge", "left", { 16, 52 }, {}, { 3, 4, 8, 44 } },
        { "right", "right", { 16, 52 }, {}, { 5, 4, 8, 44 } },
        { "thickness 20: length 80", "bottom", { 88, 28 }, thick, { 4, 5, 80, 20 } },
        { "margin 4 or more: centred", "bottom", { 52, 16 }, centred, { 4, 4, 44, 8 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        input.edge = row.edge;
        input.bounds = row.bounds;
        input.settings = row.settings;
        const RestingLook::Render render = RestingLook::describe(input);
        EXPECT_EQ(render.shape, row.expected);
        // Half the shorter side gives round ends whether the capsule lies or stands: 4 for a
        // thickness of 8.
        EXPECT_DOUBLE_EQ(render.radius, std::min(row.expected.width(), row.expected.height()) / 2);
        EXPECT_EQ(render.labelAlpha, 0);
        EXPECT_TRUE(render.bars.isEmpty());
    }
}

TEST_F(RestingLookTest, LabelAndKeycapsInkFollowTheBarColour)
{
    RestingLook::Input input;
    input.bounds = QSizeF(140, 44);
    input.activeTarget = QSizeF(132, 36);
    // Full expansion is needed for the label and keycaps; the colour and keycaps are left at their
    // defaults, which give white ink and a single keycap.
    input.progress = 1;
    input.settings.label = QStringLiteral("Dictate");
    const RestingLook::Render dark = RestingLook::describe(input);
    EXPECT_EQ(dark.ink, QColor(Qt::white));
    ASSERT_EQ(dark.keycaps.size(), 1);
    EXPECT_EQ(dark.keycaps[0].text, QStringLiteral("Alt"));
    EXPECT_GT(dark.keycaps[0].box.left(), dark.labelRect.right() - 1) << "the keycap follows the label";

    input.settings.colour = QStringLiteral("#FFFFFF");
    input.settings.keyCaps = { QStringLiteral("\u2303"), QStringLiteral("Space") };
    const RestingLook::Render light = RestingLook::describe(input);
    EXPECT_EQ(light.ink, QColor(Qt::black));
    ASSERT_TRUE(light.outline.has_value());
    // rgb() leaves the alpha out, so this compares the outline's hue and lets it be translucent.
    EXPECT_EQ(light.outline->rgb(), QColor(Qt::black).rgb());
    ASSERT_EQ(light.keycaps.size(), 2);
    EXPECT_DOUBLE_EQ(light.keycaps[1].box.left() - light.keycaps[0].box.right(), 5) << "5 pt between keycaps";

    // The bar is still fully expanded and white, so the missing label and outline come from the
    // dictation morph alone, which ends in the pill's 13 bars.
    input.dictationProgress = 1;
    const RestingLook::Render pill = RestingLook::describe(input);
    EXPECT_EQ(pill.labelAlpha, 0) << "no label during a dictation morph";
    EXPECT_FALSE(pill.outline.has_value());
    EXPECT_EQ(pill.bars.size(), 13);
}

TEST_F(RestingLookTest, KeycapsPopOnlyOnTheFirstFullExpansion)
{
    EXPECT_DOUBLE_EQ(RestingLook::keycapScale(0), 0.55);
    EXPECT_DOUBLE_EQ(RestingLook::keycapScale(-1), 0.55);
    EXPECT_DOUBLE_EQ(RestingLook::keycapScale(1), 1);
    double peak = 0;
    for (double x = 0; x < 1; x += 0.01)
        peak = std::max(peak, RestingLook::keycapScale(x));
    EXPECT_GT(peak, 1) << "the pop overshoots";

    // One manual clock fills both clock arguments, so the pop moves only when the test advances
    // it.
    ManualClock clock;
    RestingMorphView view(UserDefaults::standard(), clock, clock);
    view.setProgress(1);
    EXPECT_TRUE(view.keycapPopRunning());
    clock.advance(400ms);
    EXPECT_FALSE(view.keycapPopRunning());
    EXPECT_DOUBLE_EQ(view.keycapPop(), 1);
    view.setProgress(0.7);
    view.setProgress(1);
    EXPECT_FALSE(view.keycapPopRunning()) << "not again above 0.6";
    // Going below 0.6 arms the pop again; the earlier dip to 0.7 did not. The clock has not moved
    // since the restart, so the pop is still near 0.
    view.setProgress(0.5);
    view.setProgress(1);
    EXPECT_TRUE(view.keycapPopRunning()) << "again after falling below 0.6";
    EXPECT_LT(view.keycapPop(), 0.1);
}
