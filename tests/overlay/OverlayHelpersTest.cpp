/*
 * Pins the free helpers behind the overlay's look: ink and lightness of a colour, the spring
 * curve, colour blending, finding the Dock in a window list, the diagnostics switch, the key caps
 * and the tinted logo. Tests that ask which store a helper reads build their own UserDefaults on a
 * temporary file and compare it with the process-wide standard one. The standard store and the
 * environment outlive a test, so whatever is written there is removed again.
 */
#include "core/SettingsKeys.h"
#include "overlay/OverlayHelpers.h"

#include "platform/UserDefaults.h"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace OverlayHelpers;

TEST(OverlayHelpers, ContrastInkAndLightness)
{
    // A dark bar colour gives white ink, while the light #FFCC00 below is bright enough to serve
    // as ink itself.
    EXPECT_EQ(contrastInkColor(QStringLiteral("#1B1C1E")), QColor(Qt::white));
    EXPECT_EQ(contrastInkColor(QStringLiteral("#FFCC00")), QColor(0xFF, 0xCC, 0x00));
    EXPECT_EQ(contrastInkColor(QStringLiteral("blue")), QColor(Qt::white));
    // Luminance 0.47: between the two thresholds.
    EXPECT_EQ(contrastInkColor(QStringLiteral("#787878")), QColor(0x78, 0x78, 0x78));
    // The same grey passes as ink above, yet isLightColor refuses it, so the two thresholds must
    // stay separate.
    EXPECT_FALSE(isLightColor(QStringLiteral("#787878")));
    EXPECT_TRUE(isLightColor(QStringLiteral("#F0F0F0")));
    // Text that is no colour counts as not light.
    EXPECT_FALSE(isLightColor(QStringLiteral("nope")));

    QTemporaryDir folder;
    // The folder is declared first so that it outlives the store whose file it holds.
    UserDefaults own(folder.filePath(QStringLiteral("defaults.json")));
    EXPECT_FALSE(restingBarIsLight(own));
    writeSetting(own, SettingsKeys::restingBarColor, QStringLiteral("#FAFAFA"));
    EXPECT_TRUE(restingBarIsLight(own));
    // With the colour gone from the standard store, a helper reading there would fall back to the
    // default, which is not light. The next check therefore passes only if the given store is
    // read.
    removeSetting(UserDefaults::standard(), SettingsKeys::restingBarColor);
    EXPECT_TRUE(restingBarIsLight(own)) << "the colour is read from another store than the one given";
}

TEST(OverlayHelpers, SpringStepCurve)
{
    // The rows match an underdamped spring with damping ratio 0.68 and damped angular frequency
    // 5.46. At t = 0.5 it has already overshot to 1.043, and at t = 1 it is back on 1. The last
    // two rows lie outside 0 to 1 and give the end values.
    const std::pair<double, double> rows[] = { { 0, 0 }, { 0.1, 0.195 }, { 0.25, 0.686 }, { 0.5, 1.043 },
        { 0.75, 1.030 }, { 1, 1.000 }, { -2, 0 }, { 7, 1.000 } };
    for (const auto& [t, expected] : rows) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(springStep(t, 0.68, 5.46), expected, 0.0015);
    }
    double peak = 0;
    for (double t = 0; t <= 1; t += 0.001)
        peak = std::max(peak, springStep(t, 0.68, 5.46));
    // The overshoot is exp(-0.68π / √(1 - 0.68²)) ≈ 0.054, reached near t = π / 5.46 ≈ 0.575.
    EXPECT_NEAR(peak, 1.054, 0.002);
}

TEST(OverlayHelpers, BlendColor)
{
    // Channels are mixed without weighting by alpha: red goes halfway from 0 to 1 although the
    // black end is fully transparent. A premultiplied blend would give red 1 here.
    const QColor mid = blendColor(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 0.5);
    EXPECT_NEAR(mid.redF(), 0.5, 0.01);
    EXPECT_NEAR(mid.alphaF(), 0.5, 0.01);
    // A fraction above 1 stops at the second colour, and an invalid second colour leaves the first
    // one unchanged.
    EXPECT_EQ(blendColor(QColor(Qt::red), QColor(Qt::blue), 4), QColor(Qt::blue));
    EXPECT_EQ(blendColor(QColor(Qt::red), QColor(), 0.5), QColor(Qt::red));
}

TEST(OverlayHelpers, DockFromWindowList)
{
    // Finder is there to be refused by name; the last entry is the one to find, after the narrow
    // Dock has been passed over.
    const QList<ListedWindow> windows = {
        { QStringLiteral("Finder"), 20, QRectF(0, 0, 500, 500) },
        { QStringLiteral("Dock"), 20, QRectF(0, 250, 60, 400) }, // too narrow
        { QStringLiteral("Dock"), 20, QRectF(0, 250, 260, 400) },
    };
    const auto dock = dockFromWindowList(windows, 900, true);
    ASSERT_TRUE(dock.has_value());
    EXPECT_EQ(dock->frame, QRectF(0, 250, 260, 400));
    EXPECT_TRUE(dock->autohide);
    // A Dock entry with 19 instead of 20 in its second field is not taken.
    EXPECT_FALSE(dockFromWindowList({ { QStringLiteral("Dock"), 19, QRectF(0, 0, 900, 60) } }, 900, false));
    EXPECT_FALSE(dockWindowInfo().has_value());
}

TEST(OverlayHelpers, BordoDiagOnlyForOne)
{
    // The setting alone can switch this on, so it is cleared before the environment variable is
    // tested.
    removeSetting(UserDefaults::standard(), SettingsKeys::bordoDiag);
    qputenv("QUENVALE_BORDO_DIAG", "true");
    // The variable must be exactly 1 to count here; the word true does not.
    EXPECT_FALSE(bordoDiagEnabled(UserDefaults::standard()));
    qputenv("QUENVALE_BORDO_DIAG", "1");
    EXPECT_TRUE(bordoDiagEnabled(UserDefaults::standard()));
    // Unset before the setting is written, so that the last check rests on the setting alone.
    qunsetenv("QUENVALE_BORDO_DIAG");
    writeSetting(UserDefaults::standard(), SettingsKeys::bordoDiag, true);
    EXPECT_TRUE(bordoDiagEnabled(UserDefaults::standard()));
    removeSetting(UserDefaults::standard(), SettingsKeys::bordoDiag);
}

TEST(OverlayHelpers, RestingLabelWidthGrowsWithKeycaps)
{
    QTemporaryDir folder;
    UserDefaults own(folder.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(restingBarKeyCaps(own), QStringList { QStringLiteral("Alt") });
    const double option = restingBarLabelWidth(own);
    EXPECT_GT(option, 30);
    // Written to the own store only, so a helper that looked in the standard one would still
    // answer Alt.
    writeSetting(own, SettingsKeys::holdOptionToDictate, false);
    EXPECT_FALSE(restingBarKeyCaps(own).isEmpty());
    EXPECT_NE(restingBarKeyCaps(own), QStringList { QStringLiteral("Alt") })
        << "the keycaps follow another store than the one given";
}

// The ink shows only where the logo is opaque: at a size that is not a whole number of pixels, the
// rounded-up row and column around it stay clear instead of showing a line of ink.
TEST(OverlayHelpers, TintedLogoIsInkOnlyOnTheLogo)
{
    // Only the 4 × 4 block from 3 to 6 is opaque, which leaves a clear border of three pixels on
    // each side.
    QImage logo(10, 10, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x)
            logo.setPixelColor(x, y, Qt::black);
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        // 10.3 points become 11 pixels at ratio 1 and 21 at ratio 2 (20.6 rounded up), so the last
        // row and column are only partly covered by the logo.
        const QImage tinted = tintedLogo(logo, QSizeF(10.3, 10.3), Qt::white, ratio);
        ASSERT_EQ(tinted.size(), QSize(int(std::ceil(10.3 * ratio)), int(std::ceil(10.3 * ratio))));
        const int last = tinted.width() - 1;
        for (const QPoint edge : { QPoint(last, 0), QPoint(last, last / 2), QPoint(last / 2, last), QPoint(0, 0) })
            EXPECT_EQ(tinted.pixelColor(edge).alpha(), 0) << edge.x() << "," << edge.y();
        const QColor middle = tinted.pixelColor(tinted.width() / 2, tinted.height() / 2);
        EXPECT_EQ(middle.alpha(), 255);
        // The logo is black and the result white: only its alpha is used, never its colour.
        EXPECT_EQ(middle.rgb(), QColor(Qt::white).rgb());
    }
    EXPECT_EQ(tintedLogo(logo, QSizeF(0, 0), Qt::white, 1).size(), QSize(1, 1)) << "at least one point";
}
