/*
 * Checks the values behind the kit's widgets rather than their pixels: looks are built from a
 * theme and a state, then compared with pinned fonts, margins, opacities and colours. Further
 * cases cover the bar colour captions, the icon and mascot resources, the title fonts and the
 * sorting of shared text into links and plain text. Cases about missing resources count matching
 * log lines before and after the call, so lines already logged don't disturb them. One case points
 * the resource folder elsewhere through an environment variable, which has to be set before its
 * bundle is built and cleared before the next case.
 */
#include "uikit/ButtonLook.h"
#include "uikit/DisplayFonts.h"
#include "uikit/FieldLook.h"
#include "uikit/MenuFieldLook.h"
#include "uikit/QVBarColorRow.h"
#include "uikit/QVMascot.h"
#include "uikit/ResourceBundle.h"
#include "uikit/ShareItem.h"

#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(Buttons, SizesAndOpacitiesFollowStyleAndState)
{
    const QVTheme light(ColorScheme::light);
    struct Row {
        const char* name;
        ButtonLook look;
        double font;
        QMarginsF padding;
        double opacity;
        double scale;
    };
    // The state pair reads pressed, then enabled; an empty one means at rest and enabled. When a
    // button is both disabled and pressed, the disabled opacity replaces the pressed one instead
    // of multiplying it: primary gives 0.45, not 0.86 * 0.45 = 0.387, yet still shrinks to 0.985.
    // Soft and dark keep scale 1 in every state listed, and soft doesn't fade when disabled.
    const QList<Row> rows = {
        { "primary", ButtonLook::primary(light, false, {}), 14, { 20, 11, 20, 11 }, 1, 1 },
        { "primary compact pressed", ButtonLook::primary(light, true, { true, true }), 12, { 12, 5, 12, 5 }, 0.86,
            0.985 },
        { "primary disabled pressed", ButtonLook::primary(light, false, { true, false }), 14, { 20, 11, 20, 11 }, 0.45,
            0.985 },
        { "ghost", ButtonLook::ghost(light, false, false, {}), 14, { 18, 10, 18, 10 }, 1, 1 },
        { "ghost pressed", ButtonLook::ghost(light, true, false, { true, true }), 12, { 12, 5, 12, 5 }, 1, 0.985 },
        { "ghost disabled", ButtonLook::ghost(light, false, false, { false, false }), 14, { 18, 10, 18, 10 }, 0.45, 1 },
        { "soft pressed", ButtonLook::soft(light, false, { true, true }), 13, { 18, 9, 18, 9 }, 0.8, 1 },
        { "soft disabled", ButtonLook::soft(light, false, { false, false }), 13, { 18, 9, 18, 9 }, 1, 1 },
        { "dark disabled pressed", ButtonLook::dark(light, { true, false }), 13, { 22, 10, 22, 10 }, 0.4, 1 },
        { "dark pressed", ButtonLook::dark(light, { true, true }), 13, { 22, 10, 22, 10 }, 0.86, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.look.fontPoints, row.font);
        EXPECT_EQ(row.look.padding, row.padding);
        // Fractions such as 0.985 are compared within a few units in the last place, so a look may
        // compute them instead of storing the literal.
        EXPECT_DOUBLE_EQ(row.look.opacity, row.opacity);
        EXPECT_DOUBLE_EQ(row.look.scale, row.scale);
    }
    const QVTheme dark(ColorScheme::dark);
    const ButtonLook danger = ButtonLook::ghost(dark, false, true, { true, true });
    // The third argument of ghost turns it red. Label, stroke and fill share one red, since 0xE5,
    // 0x48, 0x4D is 229, 72, 77; only the alpha differs.
    EXPECT_EQ(danger.label, QColor(0xE5, 0x48, 0x4D));
    EXPECT_EQ(danger.stroke, rgba8(229, 72, 77, 0.45));
    EXPECT_EQ(danger.fill, rgba8(229, 72, 77, 0.06));
    EXPECT_EQ(ButtonLook::soft(dark, true, {}).fill, dark.settingsButtonColor()); // the fill never turns red
    EXPECT_EQ(ButtonLook::primary(dark, false, {}).label, dark.background());
    EXPECT_EQ(ButtonLook::dark(light, {}).label, light.inverseText());
}

TEST(Fields, FramesFollowTheirKindAndFocus)
{
    const QVTheme theme(ColorScheme::dark);
    const FieldLook focused = FieldLook::make(FieldLook::Kind::modal, theme, true);
    EXPECT_EQ(focused.border, theme.accent());
    EXPECT_DOUBLE_EQ(focused.borderWidth, 1.6);
    const FieldLook blurred = FieldLook::make(FieldLook::Kind::modal, theme, false);
    EXPECT_EQ(blurred.border, theme.stroke());
    EXPECT_DOUBLE_EQ(blurred.borderWidth, 1);
    EXPECT_EQ(FieldLook::make(FieldLook::Kind::panel, theme, false).fill, theme.settingsCardColor());
    EXPECT_EQ(FieldLook::make(FieldLook::Kind::card, theme, false).padding, QMarginsF(10, 8, 10, 8));
}

TEST(Choosers, MenuFieldLabelAndChecks)
{
    // Two options share the value 2 on purpose: the label comes from the first match, while the
    // check marks go to both.
    const MenuFieldLook::Options options
        = { { 1, QStringLiteral("Uno") }, { 2, QStringLiteral("Due") }, { 2, QStringLiteral("Ancora due") } };
    const QVTheme theme(ColorScheme::light);
    const auto two = MenuFieldLook::make(theme, options, 2);
    EXPECT_EQ(two.label, QStringLiteral("Due"));
    EXPECT_EQ(two.checked, (QList<bool> { false, true, true }));
    // A value that no option has gives an empty label, but the list still holds one unchecked
    // entry per option.
    const auto none = MenuFieldLook::make(theme, options, 9);
    EXPECT_TRUE(none.label.isEmpty());
    EXPECT_EQ(none.checked, (QList<bool> { false, false, false }));
    EXPECT_EQ(MenuFieldLook::make(QVTheme(ColorScheme::dark), options, 1).fill, rgba8(255, 255, 255, 0.07));
}

TEST(Choosers, BarColourCaptionIgnoresCase)
{
    // Fatal, because the lines below index the first option.
    ASSERT_EQ(QVBarColorRow::options().size(), 3);
    EXPECT_EQ(QVBarColorRow::options()[0].hex, QStringLiteral("#1B1C1E"));
    // Without this check, the comparison below would also pass if caption and name were both
    // empty.
    EXPECT_FALSE(QVBarColorRow::captionFor(QStringLiteral("#1b1c1e")).isEmpty());
    EXPECT_EQ(QVBarColorRow::captionFor(QStringLiteral("#1b1c1e")), QVBarColorRow::options()[0].name);
    EXPECT_TRUE(QVBarColorRow::captionFor(QStringLiteral("#000000")).isEmpty());
    QVBarColorRow row(QStringLiteral("#000000"));
    QString written;
    // Connected without a context object, the lambda runs directly during the emit, so the text is
    // already set when choose returns.
    QObject::connect(&row, &QVBarColorRow::chosen, [&](const QString& hex) { written = hex; });
    row.choose(QVBarColorRow::options()[0].hex);
    EXPECT_EQ(written, QStringLiteral("#1B1C1E"));
}

TEST(Resources, IconKeysAndCaches)
{
    // The size in the key has one decimal even when whole, so 18 becomes "18.0" and 24.5 stays
    // "24.5".
    EXPECT_EQ(ResourceBundle::iconKey(QStringLiteral("status-idle"), 18), QStringLiteral("status-idle@18.0"));
    EXPECT_EQ(ResourceBundle::iconKey(QStringLiteral("x"), 24.5), QStringLiteral("x@24.5"));
    ResourceBundle bundle;
    const auto first = bundle.bundleIcon(QStringLiteral("status-idle"), { 18, 36 }, 18);
    ASSERT_TRUE(first.has_value());
    // Equal cache keys mean both results share the same image data, so the second call was served
    // from the cache. Asking at 36 must give a different image, not the one kept for 18.
    EXPECT_EQ(first->cacheKey(), bundle.bundleIcon(QStringLiteral("status-idle"), { 18, 36 }, 18)->cacheKey());
    EXPECT_NE(first->cacheKey(), bundle.bundleIcon(QStringLiteral("status-idle"), { 36 }, 36)->cacheKey());
    const int before = loggedLinesWith(QStringLiteral("assets: icona dock mancante → nessuna")).size();
    // A miss is logged on each request, not just the first: two calls add two lines.
    EXPECT_FALSE(bundle.dockIcon(QStringLiteral("nessuna")));
    EXPECT_FALSE(bundle.dockIcon(QStringLiteral("nessuna")));
    EXPECT_EQ(loggedLinesWith(QStringLiteral("assets: icona dock mancante → nessuna")).size(), before + 2);
}

TEST(Resources, EveryMascotPoseHasItsImageAndKeepsItsProportions)
{
    ResourceBundle bundle;
    for (QVMascotPose pose : allMascotPoses()) {
        SCOPED_TRACE(mascotPoseName(pose).toStdString());
        EXPECT_EQ(mascotPoseFromName(mascotPoseName(pose)), pose);
        const auto size = bundle.mascotSize(mascotPoseName(pose));
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, QSizeF(200, 200));
    }
    EXPECT_FALSE(mascotPoseFromName(QStringLiteral("salta")));
    // The height is fixed and the width follows the proportions: 300 / 200 * 60 = 90.
    EXPECT_EQ(mascotFrameSize(QSizeF(300, 200), 60), QSizeF(90, 60));
    // A height below 1 counts as 1 in the division: 300 / 1 * 60 = 18000, where dividing by 0.5
    // would give 36000.
    EXPECT_EQ(mascotFrameSize(QSizeF(300, 0.5), 60), QSizeF(18000, 60));
}

TEST(Resources, AMissingMascotDrawsNothingAndLogs)
{
    QDir(testHome()).mkpath(QStringLiteral("bare-resources"));
    qputenv("QUENVALE_RESOURCES", (testHome() + QStringLiteral("/bare-resources")).toUtf8());
    const int before = loggedLinesWith(QStringLiteral("assets: mascotte mancante → dorme")).size();
    ResourceBundle bundle;
    EXPECT_FALSE(bundle.mascotSize(QStringLiteral("dorme")));
    // Reached even if the expectation above fails, since EXPECT doesn't leave the test. An ASSERT
    // there would leak the bare folder into later cases.
    qunsetenv("QUENVALE_RESOURCES");
    EXPECT_EQ(loggedLinesWith(QStringLiteral("assets: mascotte mancante → dorme")).size(), before + 1);
}

TEST(DisplayFontsTest, TitlesUseTheFaceOrTheSystemSerif)
{
    // However many titles are asked for, the font files are registered once per process.
    for (int i = 0; i < 100; ++i)
        (void)displayTitleFont(30);
    EXPECT_EQ(DisplayFonts::registrationCount(), 1);
    // With no face name the font falls back on the serif style hint; the size is in pixels, not
    // points.
    const QFont fallback = DisplayFonts::titleFont(33, std::nullopt, false);
    EXPECT_EQ(fallback.styleHint(), QFont::Serif);
    EXPECT_EQ(fallback.weight(), QFont::Medium);
    EXPECT_EQ(fallback.pixelSize(), 33);
    const QFont italic = DisplayFonts::titleFont(33, std::nullopt, true);
    EXPECT_TRUE(italic.italic());
    const QFont face = DisplayFonts::titleFont(30, QStringLiteral("EB Garamond"), false);
    EXPECT_EQ(face.family(), QStringLiteral("EB Garamond"));
    // The installed stand-in is found when the font package is there (the set-up installs it).
    EXPECT_EQ(DisplayFonts::faceName(0), std::optional(QStringLiteral("EB Garamond")));
    EXPECT_FALSE(DisplayFonts::faceName(2).has_value());
}

TEST(Share, LinksAreSharedAsLinksAndTheRestAsText)
{
    struct Row {
        const char* text;
        bool link;
    };
    // A link needs a scheme and must parse: a bare host name stays text, and so does the last row,
    // whose host contains a space. A mailto address counts although it has no host.
    for (const Row& row : { Row { "https://quenvale.app/r/abc", true }, Row { "mailto:a@b.it", true },
             Row { "una frase qualsiasi", false }, Row { "quenvale.app", false }, Row { "http://a b", false } }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ShareItem::from(QString::fromUtf8(row.text)).isLink, row.link);
    }
    // The ampersand has to become %26, because a bare one would end the body field and start
    // another in the mailto query.
    EXPECT_EQ(ShareItem::from(QStringLiteral("a & b")).mailDraft().toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:?body=a%20%26%20b"));
}

} // namespace
