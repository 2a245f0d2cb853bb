/*
 * Checks the geometry and colours of an action menu as plain values, without opening a window. The
 * look is built from a theme, the items, their title widths and an optional highlighted id;
 * placement then takes a panel size and an anchor. Panel sizes include a margin of 16 around the
 * visible card, so the two tests have to agree on that offset.
 */
#include "uikit/ActionMenuLook.h"
#include "uikit/ButtonLook.h"

#include <gtest/gtest.h>

namespace {

TEST(ActionMenu, PlacementHangsUnderTheAnchorAndStaysOnScreen)
{
    const QRectF visible(0, 0, 1000, 800);
    const QSizeF panel(242, 150); // margins of 16 included
    struct Row {
        const char* name;
        QRectF anchor;
        QPointF origin;
    };
    // The origin is the panel's corner, not the card's, hence the 16 in each sum. Under the second
    // anchor the panel would start at 718 and end at 868, past 800, so it goes above, at 562. The
    // last two rows would get x = -186 and x = 794, which are clamped to 0 and 758.
    const QList<Row> rows = {
        // card's right edge on the anchor's right edge, its top 4 below the anchor
        { "below", QRectF(500, 100, 30, 30), QPointF(530 - 242 + 16, 130 + 4 - 16) },
        // near the bottom: the card's bottom edge 4 above the anchor
        { "above", QRectF(500, 700, 30, 30), QPointF(530 - 242 + 16, 700 - 4 - 150 + 16) },
        { "left edge", QRectF(10, 100, 30, 30), QPointF(0, 118) },
        { "right edge", QRectF(990, 100, 30, 30), QPointF(1000 - 242, 118) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(actionMenuOrigin(row.anchor, panel, visible), row.origin);
    }
}

TEST(ActionMenu, RowsSeparatorsAndColours)
{
    QList<QVActionMenuItem> items(4);
    items[0].title = QStringLiteral("Rinomina");
    items[1].title = QStringLiteral("Segnala");
    items[1].disabled = true;
    items[2].title = QStringLiteral("Elimina");
    items[2].destructive = true;
    items[3].title = QStringLiteral("Elimina tutto");
    items[3].destructive = true;
    items[3].disabled = true;
    for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QVTheme theme(scheme);
        SCOPED_TRACE(theme.isDark() ? "dark" : "light");
        const auto look = ActionMenuLook::make(theme, items, { 60, 55, 50, 90 }, items[0].id);
        // Fatal on purpose, since the checks below index the rows.
        ASSERT_EQ(look.rows.size(), 4);
        EXPECT_EQ(look.card.width(), 210); // the minimum
        EXPECT_EQ(look.size.width(), 210 + 32);
        EXPECT_EQ(look.rows[0].rect.height(), 32);
        EXPECT_EQ(look.rows[0].highlight, theme.textAt(theme.isDark() ? 0.10 : 0.07));
        EXPECT_FALSE(look.rows[0].separator);
        EXPECT_EQ(look.rows[1].title, theme.textAt(0.40));
        EXPECT_EQ(look.rows[1].icon, theme.textAt(0.22));
        // The separator sits on the first destructive row, dividing it from the ordinary ones
        // above.
        ASSERT_TRUE(look.rows[2].separator);
        EXPECT_EQ(look.rows[2].title, dangerRed());
        EXPECT_EQ(look.rows[3].title, theme.textAt(0.40)); // disabled wins over destructive
        EXPECT_EQ(look.card.bottom(), look.rows[3].rect.bottom() + 6);
        EXPECT_EQ(look.fill, theme.surface());
    }
    // A wide title makes the menu wider than its minimum; a first destructive item has no separator.
    items[0].destructive = true;
    const auto wide = ActionMenuLook::make(QVTheme(ColorScheme::light), items, { 400, 10, 10, 10 }, std::nullopt);
    EXPECT_GT(wide.card.width(), 400);
    EXPECT_FALSE(wide.rows[0].separator);
    EXPECT_EQ(wide.rows[0].highlight.alpha(), 0);
    // This point lies in the panel's margin, outside the rows.
    EXPECT_FALSE(wide.rowAt(QPointF(2, 2)).has_value());
    EXPECT_EQ(wide.rowAt(wide.rows[2].rect.center()), 2);
}

} // namespace
