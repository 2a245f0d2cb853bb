/*
 * Checks the small window picture and the two selector rows built on such pictures, without an
 * application around them. The picture is tested as plain data: a list of shapes for a theme and a
 * size, looked up by role. The rows are bound to values that count their writes, so a click can be
 * followed from the tile to the value, the signal and the redrawn selection. Some tests also go
 * through the process-wide defaults store and language state, so they set what they rely on first.
 */
#include "core/SettingsKeys.h"
#include "core/L10nState.h"
#include "core/Settings.h"
#include "onboarding/QVAppWindowMini.h"
#include "onboarding/QVPickerRows.h"
#include "onboarding/showcase/QVHomeMiniView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotchedScreen.h"

#include <QLayout>

#include <gtest/gtest.h>

namespace {
using Shapes = QList<QVAppWindowMini::Shape>;

// Finds a shape by its role, so the tests do not depend on the drawing order. If a role occurs
// twice, the first one wins.
QVAppWindowMini::Shape shape(const Shapes& shapes, const QString& role)
{
    for (const auto& s : shapes)
        if (s.role == role)
            return s;
    // ADD_FAILURE marks the test as failed but lets it go on, which a helper returning a value
    // needs: the ASSERT macros only work in functions returning void. The caller gets a default
    // shape, so further failures may follow this one.
    ADD_FAILURE() << "no shape " << role.toStdString();
    return {};
}

// A bound value that counts its writes, as the page that owns it would see them.
template <typename T> struct Recorded : QVPickerValue<T> {
    explicit Recorded(T initial)
        : value(std::move(initial))
    {
    }
    [[nodiscard]] T get() const override { return value; }
    // Counts a write even when the value stays the same. That is how the tests tell a row that
    // skipped the write from one that wrote an equal value.
    void set(const T& v) override
    {
        value = v;
        ++writes;
    }
    T value;
    int writes = 0;
};

// Returns shared ownership so that the test can keep a handle on the value bound to a row and read
// its value and writes after a click.
template <typename T> std::shared_ptr<Recorded<T>> recorded(T initial)
{
    return std::make_shared<Recorded<T>>(std::move(initial));
}

// The page's value: the stored default, written with every pick.
struct StoredDark final : Recorded<bool> {
    using Recorded::Recorded;
    // The base set() alone would leave the stored default at the false the theme test puts there,
    // and that test expects the look to follow the store.
    void set(const bool& v) override
    {
        Recorded::set(v);
        writeSetting(UserDefaults::standard(), SettingsKeys::darkMode, v);
    }
};
} // namespace

TEST(AppWindowMini, ScalesWithTheOfferedSize)
{
    const Shapes shapes = QVAppWindowMini::shapes(QVTheme(ColorScheme::light), QSizeF(200, 130));
    // The unit is 2 pt: the sidebar ends where the pane begins, 52 pt in.
    EXPECT_DOUBLE_EQ(shape(shapes, QStringLiteral("pane")).rect.left(), 52);
    for (int i = 0; i < 3; ++i) {
        const auto button = shape(shapes, QStringLiteral("button-%1").arg(i));
        EXPECT_NEAR(button.rect.width(), 3.8, 1e-9);
        EXPECT_NEAR(button.rect.height(), 3.8, 1e-9);
        EXPECT_TRUE(button.ellipse);
        EXPECT_NEAR(shape(shapes, QStringLiteral("card-%1").arg(i)).rect.height(), 22.1, 1e-9);
    }
    // In units of 2 pt the title is 22 by 3.
    EXPECT_EQ(shape(shapes, QStringLiteral("title")).rect.size(), QSizeF(44, 6));
    // The three cards share the pane's inner width with 2u between them.
    const QRectF first = shape(shapes, QStringLiteral("card-0")).rect;
    const QRectF last = shape(shapes, QStringLiteral("card-2")).rect;
    const QRectF pane = shape(shapes, QStringLiteral("pane")).rect;
    // The inset is 2.6 units on either side. The pane runs from 52 to 196, so 144 - 10.4 leaves
    // 133.6 for the cards; two gaps of 4 take that to 125.6, about 41.87 for each card.
    EXPECT_NEAR(first.left() - pane.left(), 5.2, 1e-9);
    EXPECT_NEAR(pane.right() - last.right(), 5.2, 1e-9);
    EXPECT_NEAR(pane.right(), 196, 1e-9);
    EXPECT_NEAR(pane.bottom(), 126, 1e-9);
    // Every shape stays inside the picture at the sizes the tiles offer, wide or narrow screens alike.
    for (const QSizeF size : { QSizeF(200, 130), QSizeF(260, 169), QSizeF(300, 169), QSizeF(120, 90) }) {
        for (const auto& s : QVAppWindowMini::shapes(QVTheme(ColorScheme::dark), size))
            EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(s.rect))
                << s.role.toStdString() << " outside " << size.width() << "x" << size.height();
    }
    // A list squeezed to a negative height would pass the loop above, because QRectF::contains()
    // puts the edges of such a rectangle in order before comparing.
    EXPECT_GE(shape(QVAppWindowMini::shapes(QVTheme(ColorScheme::dark), QSizeF(200, 130)), QStringLiteral("list"))
                  .rect.height(),
        0);
}

TEST(AppWindowMini, ColoursComeFromTheThemeExceptTheWindowButtons)
{
    const QVTheme dark(ColorScheme::dark);
    const QVTheme light(ColorScheme::light);
    const Shapes darkShapes = QVAppWindowMini::shapes(dark, QSizeF(200, 130));
    const Shapes lightShapes = QVAppWindowMini::shapes(light, QSizeF(200, 130));
    EXPECT_EQ(shape(darkShapes, QStringLiteral("card-0")).fill, dark.lilacWash());
    EXPECT_EQ(shape(darkShapes, QStringLiteral("card-1")).fill, dark.windowBackground());
    EXPECT_EQ(shape(darkShapes, QStringLiteral("card-1")).strokeWidth, 0);
    const auto entry0 = shape(darkShapes, QStringLiteral("entry-0"));
    EXPECT_EQ(entry0.fill, dark.surface());
    EXPECT_EQ(entry0.stroke, dark.divider());
    EXPECT_DOUBLE_EQ(entry0.strokeWidth, 0.5);
    // The other entries are still in the list, but with transparent fill and stroke: looking them
    // up works, yet only entry-0 shows a box.
    for (int n = 1; n < 6; ++n) {
        const auto entry = shape(darkShapes, QStringLiteral("entry-%1").arg(n));
        EXPECT_EQ(entry.fill.alpha(), 0);
        EXPECT_EQ(entry.stroke.alpha(), 0);
    }
    EXPECT_EQ(shape(darkShapes, QStringLiteral("window")).fill, dark.windowBackground());
    // The line above would also pass with a fixed fill that happened to equal the dark theme's
    // colour; the two looks must really differ.
    EXPECT_NE(shape(darkShapes, QStringLiteral("window")).fill, shape(lightShapes, QStringLiteral("window")).fill);
    const QColor buttons[] = { QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40) };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shape(darkShapes, QStringLiteral("button-%1").arg(i)).fill, buttons[i]);
        EXPECT_EQ(shape(lightShapes, QStringLiteral("button-%1").arg(i)).fill, buttons[i]);
    }
    // The same colour as the swatch #F1DBFC: F1 is 241, DB is 219, FC is 252. It is compared with
    // a literal, not with a theme colour.
    EXPECT_EQ(shape(darkShapes, QStringLiteral("logo-pill")).fill, QColor(241, 219, 252));
}

TEST(PickerRows, HomeRowWritesOnlyChangesAndRingsTheSwatchIgnoringCase)
{
    const auto home = recorded(QStringLiteral("bar"));
    const auto hex = recorded(QStringLiteral("#78a0c8"));
    QVHomeSelectorRow row(UserDefaults::standard(), home, hex, FakeNotchedScreen(), Scheduler::main());
    QStringList told;
    QObject::connect(&row, &QVHomeSelectorRow::homeChanged, [&](const QString& h) { told << h; });
    EXPECT_TRUE(row.barTile()->selected());
    EXPECT_FALSE(row.notchTile()->selected());
    EXPECT_FALSE(row.swatchSelected(0));
    EXPECT_TRUE(row.swatchSelected(1)) << "Logo blue in lower-case letters";
    EXPECT_FALSE(row.swatchSelected(2));

    // The home tiles compare before they act: a click on the current home neither writes nor
    // signals.
    row.barTile()->click();
    EXPECT_EQ(home->writes, 0) << "the selected home is not written again";
    EXPECT_TRUE(told.isEmpty()) << "nor told";
    row.notchTile()->click();
    EXPECT_EQ(home->value, QStringLiteral("notch"));
    EXPECT_EQ(home->writes, 1);
    EXPECT_EQ(told, QStringList { QStringLiteral("notch") });
    EXPECT_TRUE(row.notchTile()->selected());
    EXPECT_FALSE(row.barTile()->selected());

    // Swatches have no such check. The click replaces #78a0c8 with the swatch's own spelling, and
    // since QString compares case-sensitively, the next expectations prove that the text was
    // rewritten.
    row.swatches().at(1)->click();
    EXPECT_EQ(hex->writes, 1) << "the selected swatch writes its value again";
    EXPECT_EQ(hex->value, QStringLiteral("#78A0C8"));
    row.swatches().at(2)->click();
    EXPECT_EQ(hex->value, QStringLiteral("#F1DBFC"));
    EXPECT_EQ(told.size(), 1) << "a colour is not a new home";
    EXPECT_TRUE(row.swatchSelected(2));
    // The new colour shows at once in both pictures.
    for (auto* tile : { row.barTile(), row.notchTile() })
        EXPECT_EQ(static_cast<QVHomeMiniView*>(tile->preview())->hex(), QStringLiteral("#F1DBFC"));
}

// A stored value outside the offered choices must not be shown as one of them, nor block the way
// back to a valid one.
TEST(PickerRows, UnknownValuesSelectNothingYetAClickStillWrites)
{
    const auto home = recorded(QStringLiteral("dock"));
    QVHomeSelectorRow row(
        UserDefaults::standard(), home, recorded(QStringLiteral("#141516")), FakeNotchedScreen(), Scheduler::main());
    EXPECT_FALSE(row.barTile()->selected());
    EXPECT_FALSE(row.notchTile()->selected());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(row.swatchSelected(i));
    // The click counts as a change because "bar" differs from the bound "dock".
    row.barTile()->click();
    EXPECT_EQ(home->value, QStringLiteral("bar"));
    EXPECT_TRUE(row.barTile()->selected());
}

TEST(PickerRows, ThemeRowAppliesTheStoredLookOnlyOnAChange)
{
    // Puts the store in agreement with the bound value before the row is built, whatever an
    // earlier test left there.
    writeSetting(UserDefaults::standard(), SettingsKeys::darkMode, false);
    const auto dark = std::make_shared<StoredDark>(false);
    QList<bool> applied;
    // The row is handed the function that applies a look, so the test records the calls instead of
    // restyling the application.
    QVThemeSelectorRow row(dark, [&](bool look) { applied.append(look); });
    QList<bool> told;
    QObject::connect(&row, &QVThemeSelectorRow::darkModeChanged, [&](bool d) { told << d; });
    EXPECT_TRUE(row.lightTile()->selected());
    EXPECT_FALSE(row.darkTile()->selected());

    row.lightTile()->click();
    EXPECT_EQ(dark->writes, 0);
    EXPECT_TRUE(applied.isEmpty()) << "an unchanged choice leaves the look alone";
    EXPECT_TRUE(told.isEmpty());

    row.darkTile()->click();
    EXPECT_EQ(dark->writes, 1);
    EXPECT_EQ(told, QList<bool> { true });
    EXPECT_EQ(applied, QList<bool> { true }) << "the look follows the default the value has just written";
    EXPECT_TRUE(row.darkTile()->selected());
    // A second click on the same tile finds it already chosen, so both lists stay at one element.
    row.darkTile()->click();
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(told.size(), 1);
    // The pictures are the main window in the two looks.
    EXPECT_TRUE(static_cast<QVAppWindowMini*>(row.darkTile()->preview())->theme().isDark());
    EXPECT_FALSE(static_cast<QVAppWindowMini*>(row.lightTile()->preview())->theme().isDark());
}

// The notch's tile, and the word "Notch" under it, show only where a notch home exists; the bar keeps its half.
TEST(PickerRows, TheNotchTileShowsOnlyWhereANotchHomeExists)
{
    for (const bool notched : { false, true }) {
        SCOPED_TRACE(notched ? "notched screen" : "no notch");
        QVHomeSelectorRow row(UserDefaults::standard(), recorded(QStringLiteral("bar")),
            recorded(QStringLiteral("#1B1C1E")), FakeNotchedScreen(notched), Scheduler::main());
        row.resize(640, 420);
        // isVisible() is false for a child until its window is shown, so without this the bar's
        // check would fail too.
        row.show();
        // Lays the row out now, so the widths can be read without running the event loop.
        row.layout()->activate();
        EXPECT_EQ(row.notchTile()->isVisible(), notched);
        EXPECT_TRUE(row.barTile()->isVisible());
        // Half of 640 is 320, so 400 leaves some slack, while a tile stretched over the whole row
        // would come out far above it.
        EXPECT_LT(row.barTile()->width(), 400) << "the bar's tile keeps its half of the row";
    }
}

TEST(PickerRows, TilesKeepTheScreenAspectAndFollowTheLanguage)
{
    // The language is shared by the whole process, so it is remembered here and put back at the
    // end for the tests that follow.
    const QString before = L10nState::shared().lang();
    L10nState::shared().setLang(QStringLiteral("it"));
    QVHomeSelectorRow row(UserDefaults::standard(), recorded(QStringLiteral("bar")),
        recorded(QStringLiteral("#1B1C1E")), FakeNotchedScreen(true), Scheduler::main());
    row.resize(640, 420);
    row.show();
    row.layout()->activate();
    for (auto* tile : { row.barTile(), row.notchTile() }) {
        const QRectF picture = tile->pictureRect();
        // Guards the division below: an empty picture ends the test here.
        ASSERT_GT(picture.height(), 0);
        EXPECT_NEAR(picture.width() / picture.height(), mainScreenAspect(), 1e-9);
        // Widget geometry is in whole pixels, so the picture is rounded outwards: edges at 10.4
        // and 210.6 become 10 and 211. The aspect is therefore checked on the unrounded rectangle.
        EXPECT_EQ(tile->preview()->geometry(), picture.toAlignedRect());
    }
    EXPECT_EQ(row.barTile()->label(), QStringLiteral("Barra in basso"));
    // The row already exists and no events are processed before the next check, so the label must
    // follow the language at once.
    L10nState::shared().setLang(QStringLiteral("en"));
    EXPECT_EQ(row.barTile()->label(), QStringLiteral("Bottom bar"));
    L10nState::shared().setLang(before);
}
