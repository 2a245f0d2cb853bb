/*
 * Checks a small animated preview of the home: which scene, phrase and letters show at a time, how
 * the bar, the notch and the text line look for it, and when the widget animates. The timeline
 * turns seconds into a moment with a scene, a phase, a typed count and a reveal. The look
 * functions take such values as plain arguments and return rectangles, colours and texts, so they
 * are tested without painting. Only the last test builds widgets, driven by a manual clock.
 */
#include "onboarding/showcase/QVHomeMiniView.h"

#include "core/Localization.h"
#include "overlay/OverlayHelpers.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "ShowcaseTestSupport.h"

#include <QRawFont>

#include <gtest/gtest.h>

namespace {
// The bar and notch tests derive their expected sizes from this screen, such as a bottom edge of
// 982 - 6.
const QRectF fullScreen(0, 0, 1512, 982);
}

TEST(HomePicker, ScriptedDictationOverTime)
{
    // A scene lasts 5.6 s, and three of them make 16.8 s, after which the next phrase begins: 17.0
    // is scene 0 with phrase 1. Three phrases fill 50.4 s, so 50.5 is back at the start. Within a
    // scene the reveal rises from 0.34 over 0.3 s, which gives 0.5 at 0.49, and the phase changes
    // at 1.7.
    const struct {
        double t;
        int scene, phrase, phase, typed;
        double reveal;
    } rows[] = {
        { 0, 0, 0, 0, 0, 0 },
        { 0.34, 0, 0, 0, 0, 0 },
        { 0.49, 0, 0, 0, 0, 0.5 },
        { 1.69, 0, 0, 0, 0, 1 },
        { 1.7, 0, 0, 1, 0, 1 },
        { 2.06, 0, 0, 1, 0, 1 },
        { 2.14, 0, 0, 1, 1, 1 },
        { 4.45, 0, 0, 1, 34, 1 },
        { 5.05, 0, 0, 1, 35, 0.5 },
        { 5.3, 0, 0, 1, 35, 0 },
        { 5.6, 1, 0, 0, 0, 0 },
        { 11.2, 2, 0, 0, 0, 0 },
        { 17.0, 0, 1, 0, 0, 0 },
        { 50.5, 0, 0, 0, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        const auto m = HomePickerTimeline::at(row.t);
        EXPECT_EQ(m.scene, row.scene);
        EXPECT_EQ(m.phrase, row.phrase);
        EXPECT_EQ(m.phase, row.phase);
        EXPECT_EQ(m.typed, row.typed);
        EXPECT_NEAR(m.reveal, row.reveal, 1e-9);
    }
    // The new scene fades in over the previous one, whose phrase is whole.
    const auto change = HomePickerTimeline::at(5.9);
    EXPECT_EQ(change.previousScene, 0);
    // 5.9 is 0.3 s into the scene that began at 5.6, and the fade is half done there.
    EXPECT_NEAR(change.fadeIn, 0.5, 1e-9);
    // The very first scene has nothing before it to fade over.
    EXPECT_FALSE(HomePickerTimeline::at(0.1).previousScene);
}

TEST(HomePicker, StillFrameAndSceneChoice)
{
    // A still frame stands for the finished scene: the phrase completely typed and the reveal at
    // 1.
    const auto still = HomePickerTimeline::still(1);
    EXPECT_EQ(still.scene, 1);
    EXPECT_EQ(still.typed, 30) << "git commit -m \"ship the fixes\" is 30 characters";
    EXPECT_EQ(homePickerPhrases()[1][0].size(), 30);
    EXPECT_DOUBLE_EQ(still.reveal, 1);
    // Names must match exactly, case included: "Terminal" falls back to scene 0 like an unknown or
    // empty value.
    const struct {
        QString value;
        int scene;
    } rows[] = { { QStringLiteral("terminal-dark"), 1 }, { QStringLiteral("whatsapp"), 2 },
        { QStringLiteral("browser"), 0 }, { QString(), 0 }, { QStringLiteral("Terminal"), 0 } };
    for (const auto& row : rows)
        EXPECT_EQ(HomePickerTimeline::sceneFromEnvironment(row.value), row.scene) << row.value.toStdString();
    EXPECT_EQ(stringPrefix(3, QStringLiteral("abcdef")), QStringLiteral("abc"));
    // A count beyond the end yields the whole string.
    EXPECT_EQ(stringPrefix(10, QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(stringPrefix(0, QStringLiteral("ab")), QString());
}

TEST(HomePickerBar, RestingBarSwellsIntoThePill)
{
    using namespace HomePreviewLook;
    const BarSettings settings;
    // The fourth argument is the reveal: 0 gives the resting bar, 1 the full pill. In both the
    // radius is half the height, 8 / 2 = 4 and 52 / 2 = 26, so the ends are round.
    const auto resting = bar(fullScreen, 1512, 1.0, 0, QStringLiteral("#141516"), settings);
    EXPECT_DOUBLE_EQ(resting.rect.width(), 44);
    EXPECT_DOUBLE_EQ(resting.rect.height(), 8);
    EXPECT_DOUBLE_EQ(resting.radius, 4);
    EXPECT_TRUE(resting.levelBars.isEmpty());
    ASSERT_TRUE(resting.outline);
    EXPECT_NEAR(resting.outline->alphaF(), 0.16, 0.005);
    EXPECT_DOUBLE_EQ(resting.rect.bottom(), 982 - 6);

    const auto pill = bar(fullScreen, 1512, 1.0, 1, QStringLiteral("#141516"), settings);
    EXPECT_DOUBLE_EQ(pill.rect.width(), 220);
    EXPECT_DOUBLE_EQ(pill.rect.height(), 52);
    EXPECT_DOUBLE_EQ(pill.radius, 26);
    EXPECT_FALSE(pill.outline);
    // rgb() leaves the alpha out, so the opacity is compared separately on the next line.
    EXPECT_EQ(pill.fill.rgb(), OverlayHelpers::pillFillColor().rgb());
    EXPECT_NEAR(pill.fill.alphaF(), OverlayHelpers::pillFillColor().alphaF(), 0.005);
    EXPECT_EQ(pill.levelBars.size(), 13);
    EXPECT_EQ(bar(fullScreen, 1512, 1.0, 0.02, QStringLiteral("#141516"), settings).levelBars.size(), 0);
    EXPECT_EQ(bar(fullScreen, 1512, 1.0, 0.2, QStringLiteral("#141516"), settings).barInk.alphaF(), 0.0f)
        << "the bars fade in only from 0.25";

    // Opacity is held between 0.15 and 1: a setting of 0 still leaves a visible bar, and 3 counts
    // as 1.
    BarSettings faint = settings;
    faint.opacity = 0;
    EXPECT_NEAR(bar(fullScreen, 1512, 0, 0, QStringLiteral("#78A0C8"), faint).fill.alphaF(), 0.15, 0.005);
    faint.opacity = 3;
    EXPECT_NEAR(bar(fullScreen, 1512, 0, 0, QStringLiteral("#78A0C8"), faint).fill.alphaF(), 1, 0.005);

    // No colour: a near-black bar with a white outline and white bars.
    const auto none = bar(fullScreen, 1512, 1.0, 0.5, QStringLiteral("nope"), settings);
    // The fill is read at reveal 0 because the full pill has a fill of its own; the bars' ink
    // needs a partly open bar.
    EXPECT_EQ(bar(fullScreen, 1512, 1.0, 0, QStringLiteral("nope"), settings).fill.rgb(),
        QColor::fromRgbF(0.06f, 0.06f, 0.06f).rgb());
    EXPECT_EQ(none.outline->rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(none.barInk.rgb(), QColor(Qt::white).rgb());
    // A light wave colour gets a black outline.
    EXPECT_EQ(
        bar(fullScreen, 1512, 1.0, 0, QStringLiteral("#F1DBFC"), settings).outline->rgb(), QColor(Qt::black).rgb());
}

TEST(HomePickerNotch, WingsOpenAndTheirContentFadesIn)
{
    using namespace HomePreviewLook;
    const Screen screen;
    // Closed, the notch is a fixed share of the screen: 1512 × 0.147 = 222.264 wide and 982 ×
    // 0.0326 = 32.013 high. Opening adds 96 to the width.
    const auto closed = notch(fullScreen, screen, 1, 0, QStringLiteral("#141516"), 1.2);
    EXPECT_NEAR(closed.shape.width(), 1512 * 0.147, 1e-9);
    EXPECT_NEAR(closed.shape.height(), 982 * 0.0326, 1e-9);
    EXPECT_DOUBLE_EQ(closed.shape.top(), 0);
    EXPECT_DOUBLE_EQ(closed.contentAlpha, 0);
    EXPECT_TRUE(closed.levelBars.isEmpty());
    // Just past half open there are still no level bars; they come later than the widening.
    EXPECT_TRUE(notch(fullScreen, screen, 1, 0.55, QStringLiteral("#141516"), 1.2).levelBars.isEmpty());
    const auto open = notch(fullScreen, screen, 1, 1, QStringLiteral("#141516"), 1.2);
    EXPECT_NEAR(open.shape.width(), 1512 * 0.147 + 96, 1e-9);
    EXPECT_DOUBLE_EQ(open.contentAlpha, 1);
    EXPECT_EQ(open.levelBars.size(), 7);
    ASSERT_TRUE(open.logo);
    // Each wing is 96 / 2 = 48 wide, so the logo has to end within the left one.
    EXPECT_LT(open.logo->right(), open.shape.left() + 48);
    EXPECT_EQ(open.ink.rgb(), QColor(Qt::white).rgb()) << "a dark wave colour draws white";
    EXPECT_EQ(
        notch(fullScreen, screen, 1, 1, QStringLiteral("#F1DBFC"), 1.2).ink.rgb(), QColor(0xF1, 0xDB, 0xFC).rgb());
    EXPECT_FALSE(notch(fullScreen, screen, 1, 1, QStringLiteral("#141516"), 0).logo) << "no logo image";
}

TEST(HomePickerLine, ListeningWritingAndTyped)
{
    using namespace HomePreviewLook;
    ScopedLanguage english(QStringLiteral("en"));
    // This variable hides the function of the same name, which is why the calls below spell out
    // HomePreviewLook.
    const QRectF line(10, 10, 200, 20);
    const QString phrase = QStringLiteral("npm run build");
    // With nothing typed yet the line shows the wave and a label chosen by the phase: 1 is
    // writing, 0 is listening.
    const auto writing = HomePreviewLook::line(0, 1, 0, phrase, true, line, 1.0, QStringLiteral("#141516"));
    EXPECT_TRUE(writing.wave);
    EXPECT_EQ(writing.label, QStringLiteral("Writing…"));
    EXPECT_EQ(writing.waveBars.size(), 4);
    const auto listening = HomePreviewLook::line(2, 0, 0, phrase, true, line, 1.0, QStringLiteral("#141516"));
    EXPECT_EQ(listening.label, QStringLiteral("Listening…"));
    // 99 is more than the phrase's 13 characters, so the whole phrase shows.
    const auto typed = HomePreviewLook::line(0, 1, 99, phrase, true, line, 1.0, QStringLiteral("#141516"));
    EXPECT_FALSE(typed.wave);
    EXPECT_EQ(typed.text, phrase);
    ASSERT_TRUE(typed.caret) << "2 t = 2: the caret shows";
    // max(20 × 0.6, 6) = 12, and 1.05 × 12 = 12.6. The lower limit of 6 matters only for lines
    // less than 10 high.
    EXPECT_NEAR(typed.caret->height(), 1.05 * std::max(line.height() * 0.6, 6.0), 1e-9) << "as tall as the text";
    // 2 × 0.75 = 1.5 falls in an odd half second, the dark part of the blink. The next check turns
    // the caret off by the fifth argument, at a time when it would show.
    EXPECT_FALSE(HomePreviewLook::line(0, 1, 99, phrase, true, line, 0.75, QStringLiteral("#141516")).caret);
    EXPECT_FALSE(HomePreviewLook::line(0, 1, 3, phrase, false, line, 1.0, QStringLiteral("#141516")).caret);
    // The terminal's text starts after the green prompt and a space.
    const auto terminal = HomePreviewLook::line(1, 1, 3, phrase, true, line, 1.0, QStringLiteral("#141516"));
    EXPECT_EQ(terminal.prompt, QStringLiteral("❯"));
    // 10 + 0.2 × 20 + 5 = 19: the text has to start clear of the prompt's own width.
    EXPECT_GT(terminal.textX, line.left() + 0.2 * 20 + 5);
    EXPECT_EQ(terminal.text, QStringLiteral("npm"));
    EXPECT_EQ(terminal.ink.rgb(), QColor(Qt::white).rgb());
    // Browser and chat take the wave colour itself as ink, black without one.
    EXPECT_EQ(HomePreviewLook::line(0, 1, 3, phrase, true, line, 1.0, QStringLiteral("#141516")).ink.rgb(),
        QColor(0x14, 0x15, 0x16).rgb());
    // "x" is no colour, so this also covers the fallback to black.
    EXPECT_EQ(HomePreviewLook::line(2, 1, 3, phrase, true, line, 1.0, QStringLiteral("x")).ink.rgb(),
        QColor(Qt::black).rgb());
}

// The phase label is drawn in one face: a serif whose semibold face lacks a letter of the label (an umlaut,
// the ellipsis) would leave it to a fallback face, a word in two designs whose pieces run into each other.
TEST(HomePickerLine, PhaseLabelInOneFaceInEveryLanguage)
{
    for (const QString& code : supportedLanguageCodes()) {
        ScopedLanguage language(code);
        // Phases 0 and 1 give the two labels, listening and writing.
        for (const int phase : { 0, 1 }) {
            const auto look = HomePreviewLook::line(
                0, phase, 0, QStringLiteral("x"), true, QRectF(0, 0, 200, 20), 1.0, QStringLiteral("#141516"));
            // The font is chosen for this very label. A QRawFont stands for a single physical
            // face, so supportsCharacter() answers without the fallback faces that a QFont would
            // bring in.
            const QRawFont face = QRawFont::fromFont(HomePreviewLook::phaseLabelFont(12, look.label));
            // Whole code points, so a character outside the basic plane is not split into two
            // surrogates.
            for (const uint code : look.label.toUcs4()) {
                // The scripts the system face draws here; the others come from a face of their own anyway.
                const QChar::Script script = QChar::script(code);
                if (script == QChar::Script_Latin || script == QChar::Script_Common || script == QChar::Script_Cyrillic)
                    EXPECT_TRUE(face.supportsCharacter(code))
                        << look.label.toStdString() << ": U+" << std::hex << code << " from another face";
            }
        }
    }
}

TEST(HomePickerView, RedrawsOnlyWhileShown)
{
    ManualClock clock;
    QVHomeMiniView view(UserDefaults::standard(), QVHomeMode::notch, QStringLiteral("#78A0C8"), true, nullptr, clock, clock);
    view.resize(240, 150);
    EXPECT_FALSE(view.isAnimating());
    view.show();
    EXPECT_TRUE(view.isAnimating());
    view.hide();
    EXPECT_FALSE(view.isAnimating());
    // The test owns the returned pointer and deletes it below.
    auto* made = QVHomeMiniPreview::make(
        UserDefaults::standard(), QVHomeMode::notch, QStringLiteral("#F1DBFC"), true, Scheduler::main());
    EXPECT_EQ(made->mode(), QVHomeMode::notch);
    EXPECT_EQ(made->hex(), QStringLiteral("#F1DBFC"));
    EXPECT_TRUE(made->isDark());
    delete made;
    // In the screenshot mode no timer ever starts.
    qputenv("QUENVALE_UI_SHOTS", "/nowhere");
    QVHomeMiniView still(UserDefaults::standard(), QVHomeMode::bar, QStringLiteral("#141516"), false, nullptr, clock, clock);
    still.resize(240, 150);
    still.show();
    EXPECT_FALSE(still.isAnimating());
    // The environment belongs to the whole process; left set, it would stop the animation in tests
    // that run later.
    qunsetenv("QUENVALE_UI_SHOTS");
}
