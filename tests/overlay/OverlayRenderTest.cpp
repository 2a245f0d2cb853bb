// The bar home's views rendered offscreen in both schemes through the screenshot renderer.
#include "core/SettingsKeys.h"
#include "overlay/DragTargetsOverlay.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/OverlayScenes.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "platform/Clock.h"
#include "uikit/UIShots.h"

#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {
// Takes a point in logical units and reads the pixel under it: at ratio 2, (12, 42) reads pixel
// (24, 84). The point must lie inside the image.
QColor at(const QImage& image, double x, double y)
{
    const double r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

// Compares red, green and blue one by one and ignores alpha, so both images should be opaque where
// they are read.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

// Writes every scene to disk, then loads each file back by its name, made of the scene's name, a
// hyphen and the scheme. A scene that renders blank or lands under another name fails here.
TEST(OverlayRender, EverySceneIsWrittenInBothSchemesAndShowsSomething)
{
    const QString directory = testHome() + QStringLiteral("/shots/overlay");
    QDir().mkpath(directory);
    const int written
        = UIShots::renderScenes(OverlayScenes::scenes(UserDefaults::standard(), Scheduler::main()), directory);
    // Two files for each scene, one light and one dark.
    EXPECT_EQ(written, OverlayScenes::scenes(UserDefaults::standard(), Scheduler::main()).size() * 2);
    for (const UIShots::Scene& scene : OverlayScenes::scenes(UserDefaults::standard(), Scheduler::main())) {
        for (const char* scheme : { "light", "dark" }) {
            SCOPED_TRACE((scene.name() + QLatin1Char('-') + QLatin1String(scheme)).toStdString());
            const QImage image(directory + QLatin1Char('/') + scene.name() + QLatin1Char('-') + QLatin1String(scheme)
                + QStringLiteral(".png"));
            // Stops the test at once, because the pixel reads that follow need a loaded image.
            ASSERT_FALSE(image.isNull());
            // Something other than the backdrop is drawn.
            const QColor backdrop = image.pixelColor(0, 0);
            // Samples every second pixel in both directions and counts those that differ from the
            // top left corner by more than 2 in some channel. The corner must therefore show bare
            // backdrop.
            int drawn = 0;
            for (int y = 0; y < image.height(); y += 2) {
                for (int x = 0; x < image.width(); x += 2)
                    drawn += near(image.pixelColor(x, y), backdrop, 2) ? 0 : 1;
            }
            EXPECT_GT(drawn, 20);
        }
    }
    // QV_KEEP_SHOTS names a folder to look at them in.
    if (qEnvironmentVariableIsSet("QV_KEEP_SHOTS"))
        UIShots::renderScenes(
            OverlayScenes::scenes(UserDefaults::standard(), Scheduler::main()), qEnvironmentVariable("QV_KEEP_SHOTS"));
}

TEST(OverlayRender, PillDrawsItsDarkCapsuleAndLightBars)
{
    // A bar colour left by another test could change the capsule, so the default look is restored
    // first.
    removeSetting(UserDefaults::standard(), SettingsKeys::restingBarColor);
    ManualClock clock;
    auto* view = new PillOverlayView(UserDefaults::standard(), QSizeF(210, 84), 0, clock, clock);
    // A constant full level keeps the bars tall, so the middle one surely covers the point read at
    // half height.
    view->setLevelProvider([] { return 1.0f; });
    const QImage image = UIShots::renderToImage(view, ColorScheme::dark, 210, 84);
    // Between two bars the capsule's fill; on the middle bar the white ink.
    EXPECT_TRUE(near(at(image, 12, 42), QColor(28, 28, 28), 10)) << at(image, 12, 42).name().toStdString();
    // The layout is given for a height of 56, so at 84 each length grows by k = 1.5.
    const double k = 84.0 / 56;
    // Thirteen bars of 4.5 and twelve gaps of 6.75 take 139.5, so the first bar starts at (210 -
    // 139.5) / 2 = 35.25. The point at x = 12 read above lies left of it, on plain capsule.
    const double x0 = (210 - (13 * 3 * k + 12 * 4.5 * k)) / 2;
    // Six steps of 11.25 and half a bar from there: 35.25 + 67.5 + 2.25 = 105, the centre of the
    // view.
    const double middle = x0 + 6 * (3 * k + 4.5 * k) + 1.5 * k;
    EXPECT_TRUE(near(at(image, middle, 42), QColor(Qt::white), 10)) << at(image, middle, 42).name().toStdString();
}

// Reads three points of one veil: plain veil, the opening marked as nearest, and the opposite one.
// The order of brightness matters more than exact colours.
TEST(OverlayRender, VeilDimsTheScreenAndLightsTheNearestOpening)
{
    auto* view = new DragTargetsOverlay::VeilView(QRectF(0, 0, 480, 300));
    view->setFixedSize(480, 300);
    // Both fields are set before rendering, since the image is a single still of the view's state.
    view->showsTargets = true;
    view->nearest = QStringLiteral("left");
    const QImage image = UIShots::renderToImage(view, ColorScheme::dark, 480, 300);
    // Away from both openings, this is the plain veil the other two points are measured against.
    const QColor corner = at(image, 100, 40);
    EXPECT_LT(corner.lightness(), 90) << "dimmed";
    EXPECT_GT(at(image, 10, 150).lightness(), 230) << "the lit left opening";
    const QColor other = at(image, 470, 150);
    EXPECT_GT(other.lightness(), corner.lightness() + 40) << "the right opening, dimmer";
    // The upper bound keeps the two openings apart: without it the test would pass with both fully
    // lit.
    EXPECT_LT(other.lightness(), 230);
}
