/*
 * Checks the colour tokens of QVTheme in both schemes against a table of expected values, and the
 * parsing of hex strings by colorFromHex. Both tests run on tables: a row holds the input with its
 * expected result, and SCOPED_TRACE puts the row's name or input into a failure message. They
 * share no state, so a row can be changed or added without touching the other test.
 */
#include "uikit/QVTheme.h"

#include <gtest/gtest.h>

namespace {

struct TokenRow {
    const char* name;
    // A pointer to a const member function, so that one loop can call a different token on either
    // theme object through .* instead of naming each getter.
    QColor (QVTheme::*token)() const;
    QColor dark;
    QColor light;
};

TEST(Theme, EveryTokenHasItsDarkAndLightValue)
{
    const QList<TokenRow> rows = {
        { "text", &QVTheme::text, rgba8(233, 233, 236), rgba8(20, 21, 22) },
        { "background", &QVTheme::background, rgba8(20, 21, 22), rgba8(244, 240, 231) },
        { "windowBackground", &QVTheme::windowBackground, rgba8(20, 21, 22), rgba8(244, 240, 231) },
        { "inverseText", &QVTheme::inverseText, rgba8(20, 21, 22), rgba8(244, 240, 231) },
        { "surface", &QVTheme::surface, rgba8(28, 29, 32), rgba8(251, 248, 241) },
        { "sunken", &QVTheme::sunken, rgba8(16, 17, 19), rgba8(234, 228, 215) },
        { "accent", &QVTheme::accent, rgba8(91, 196, 228), rgba8(127, 168, 204) },
        { "success", &QVTheme::success, rgba8(84, 199, 154), rgba8(46, 158, 107) },
        { "violet", &QVTheme::violet, rgba8(183, 155, 234), rgba8(139, 95, 191) },
        { "violetWash", &QVTheme::violetWash, rgba8(139, 95, 191, 0.20), rgba8(139, 95, 191, 0.10) },
        { "lilacWash", &QVTheme::lilacWash, rgba8(241, 219, 252, 0.16), rgba8(241, 219, 252, 0.55) },
        { "divider", &QVTheme::divider, rgba8(255, 255, 255, 0.10), rgba8(20, 21, 22, 0.09) },
        { "stroke", &QVTheme::stroke, rgba8(255, 255, 255, 0.14), rgba8(20, 21, 22, 0.11) },
        { "settingsWindowColor", &QVTheme::settingsWindowColor, rgba8(28, 29, 32), rgba8(253, 251, 247) },
        { "settingsFieldColor", &QVTheme::settingsFieldColor, rgba8(38, 40, 44), rgba8(241, 236, 225) },
        { "settingsCardColor", &QVTheme::settingsCardColor, rgba8(46, 48, 52), rgba8(251, 249, 244) },
        { "settingsButtonColor", &QVTheme::settingsButtonColor, rgba8(255, 255, 255, 0.09), rgba8(229, 223, 209) },
    };
    const QVTheme dark(ColorScheme::dark);
    const QVTheme light(ColorScheme::light);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // rgba() packs each channel into 8 bits, so finer differences in a QColor do not count,
        // while the alpha of the washes, divider and stroke still does.
        EXPECT_EQ((dark.*row.token)().rgba(), row.dark.rgba());
        EXPECT_EQ((light.*row.token)().rgba(), row.light.rgba());
    }
    EXPECT_EQ(light.radiusCard, 18);
    EXPECT_EQ(light.radiusSmall, 12);
}

TEST(Theme, ColorFromHexReadsSixDigitsAndRefusesTheRest)
{
    struct Row {
        const char* input;
        std::optional<QColor> expected;
    };
    // A # does not count as a digit wherever it stands: "#12#34#56" leaves 12, 34 and 56.
    // "#-12345" has six characters after its #, but a sign is not a hex digit, so it is refused.
    const QList<Row> rows = {
        { "#1B1C1E", QColor(27, 28, 30) },
        { "  #78a0c8\t", QColor(120, 160, 200) },
        { "F1DBFC", QColor(241, 219, 252) },
        { "#12#34#56", QColor(0x12, 0x34, 0x56) },
        { "#12345", std::nullopt },
        { "#1234567", std::nullopt },
        { "#GGGGGG", std::nullopt },
        { "#-12345", std::nullopt },
        { "\n#123456", std::nullopt }, // line breaks are not trimmed
        { "", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto color = colorFromHex(QString::fromUtf8(row.input));
        // An ASSERT, because it leaves the test on a mismatch: below it, a colour that was read
        // guarantees that row.expected can be dereferenced.
        ASSERT_EQ(color.has_value(), row.expected.has_value());
        if (color) {
            EXPECT_EQ(color->rgba(), row.expected->rgba());
            EXPECT_EQ(color->alpha(), 255);
        }
    }
}

} // namespace
