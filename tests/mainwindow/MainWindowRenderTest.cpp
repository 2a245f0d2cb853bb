// The main window's scenes rendered offscreen in both schemes, and what they must show.
#include "core/Localization.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowScenes.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor at(const QImage& image, double x, double y)
{
    const double r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

// Whether some pixel of the region has the colour.
bool regionHas(const QImage& image, const QRectF& region, const QColor& colour, int tolerance = 3)
{
    for (double y = region.top(); y < region.bottom(); y += 1)
        for (double x = region.left(); x < region.right(); x += 1)
            if (near(at(image, x, y), colour, tolerance))
                return true;
    return false;
}

// The surface over a background, as the half-transparent tokens come out on screen.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

class MainWindowRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppLanguage(QStringLiteral("it"));
        directory = testHome() + QStringLiteral("/shots/main");
        QDir().mkpath(directory);
    }
    QImage shot(const QString& name, const char* scheme) const
    {
        return QImage(
            directory + QLatin1Char('/') + name + QLatin1Char('-') + QLatin1String(scheme) + QStringLiteral(".png"));
    }
    QString directory;
};

TEST_F(MainWindowRender, EverySceneIsWrittenInBothSchemes)
{
    const QList<UIShots::Scene> scenes = MainWindowScenes::scenes(UserDefaults::standard());
    EXPECT_EQ(UIShots::renderScenes(scenes, directory), scenes.size() * 2);
    for (const UIShots::Scene& scene : scenes) {
        for (const char* scheme : { "light", "dark" }) {
            const QImage image = shot(scene.name(), scheme);
            ASSERT_FALSE(image.isNull()) << scene.name().toStdString() << scheme;
            EXPECT_EQ(image.width() / image.devicePixelRatio(), scene.width());
        }
    }
    // QV_KEEP_SHOTS names a folder to look at them in.
    if (qEnvironmentVariableIsSet("QV_KEEP_SHOTS"))
        UIShots::renderScenes(scenes, qEnvironmentVariable("QV_KEEP_SHOTS"));
}

TEST_F(MainWindowRender, TheSelectedRowAndTheCardShowTheirSurfaceOnTheWindowBackground)
{
    const QList<UIShots::Scene> scenes = MainWindowScenes::scenes(UserDefaults::standard());
    UIShots::renderScenes(scenes, directory);
    for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QVTheme theme(scheme);
        const char* name = scheme == ColorScheme::dark ? "dark" : "light";
        SCOPED_TRACE(name);
        const QImage home = shot(QStringLiteral("main-window-dictation"), name);
        const QImage style = shot(QStringLiteral("main-window-style"), name);
        // The first row (the home page's) sits under the logo; the last (style) lower down.
        const QRectF firstRow(16, 76, 4, 24);
        const QRectF lastRow(16, 76 + 5 * 38, 4, 24);
        EXPECT_TRUE(regionHas(home, firstRow, theme.surface()));
        EXPECT_FALSE(regionHas(home, lastRow, theme.surface()));
        EXPECT_TRUE(regionHas(style, lastRow, theme.surface()));
        EXPECT_FALSE(regionHas(style, firstRow, theme.surface()));
        // The sidebar lies on the window background; the card starts at 232 and 10, rounded.
        EXPECT_TRUE(near(at(home, 8, 400), theme.windowBackground()));
        EXPECT_TRUE(near(at(home, 233, 11), theme.windowBackground())) << "outside the card's corner";
        EXPECT_TRUE(near(at(home, 700, 500), theme.surface()));
        EXPECT_TRUE(near(at(home, 1120 - 6, 400), theme.windowBackground())) << "12 points on the trailing side";
        // The pill of the switch, active: the success wash over the surface, at the top bar's trailing end.
        const QColor wash = over(KitPaint::withOpacity(theme.success(), 0.12), theme.surface());
        EXPECT_TRUE(regionHas(home, QRectF(900, 24, 120, 30), wash, 4));
    }
}

TEST_F(MainWindowRender, APausedBarShowsItsGreyPillAndTheUnseenDot)
{
    UIShots::renderScenes(MainWindowScenes::scenes(UserDefaults::standard()), directory);
    for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QVTheme theme(scheme);
        const char* name = scheme == ColorScheme::dark ? "dark" : "light";
        SCOPED_TRACE(name);
        const QImage paused = shot(QStringLiteral("main-window-paused-unseen"), name);
        const QImage seen = shot(QStringLiteral("main-window-insights"), name);
        // The window menu button (28 wide, 14 apart) stands right of the news button.
        const QRectF newsCorner(900 - 12 - 20 - 28 - 14 - 26, 10 + 14, 26, 10);
        EXPECT_TRUE(regionHas(paused, newsCorner, theme.accent(), 6)) << "the dot";
        EXPECT_FALSE(regionHas(seen, QRectF(1120 - 12 - 20 - 28 - 14 - 26, 10 + 14, 26, 10), theme.accent(), 6));
        const QColor grey = over(theme.divider(), theme.surface());
        EXPECT_TRUE(regionHas(paused, QRectF(900 - 12 - 20 - 28 - 14 - 26 - 14 - 60, 30, 40, 14), grey, 3));
    }
}

} // namespace
