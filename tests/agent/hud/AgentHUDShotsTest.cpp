// Every card state drawn offscreen in both schemes, written as PNG files to look at, with the pixels
// that must hold sampled.
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDScenes.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/QVHintKind.h"
#include "platform/UserDefaults.h"
#include "uikit/UIShots.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {
QString shotsFolder()
{
    const QString folder = qEnvironmentVariable("QV_BINARY_DIR") + QStringLiteral("/ui-shots/agent-hud");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

TEST(AgentHUDShotsTest, EveryStateInBothSchemes)
{
    const QString folder = shotsFolder();
    for (const auto& shot : AgentHUDScenes::shots()) {
        for (const auto scheme : { ColorScheme::light, ColorScheme::dark }) {
            const char* schemeName = scheme == ColorScheme::dark ? "dark" : "light";
            SCOPED_TRACE(shot.name.toStdString() + "-" + schemeName);
            AgentHUDView* view = AgentHUDScenes::build(shot);
            const QSizeF size = view->size();
            ASSERT_GT(size.height(), 0);
            const QImage image = UIShots::renderToImage(view, scheme, size.width() + 40, size.height() + 40);
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(QDir(folder).filePath(shot.name + "-" + schemeName + ".png")));
            // The card's middle is painted, never left transparent.
            const double ratio = image.devicePixelRatio();
            const QColor middle = image.pixelColor(int((20 + size.width() / 2) * ratio), int((20 + 4) * ratio));
            EXPECT_EQ(middle.alpha(), 255);
        }
    }
}

TEST(AgentHUDShotsTest, NotchCardIsBlackAndTheSelectedRowTakesTheBarColour)
{
    auto* view = new AgentHUDView(AgentHUDView::Style::notch);
    const auto render = notchCardRender(AgentHUDState::waitingQuestion("s", "r", "l", "Quale?", { "build", "dist" }),
        QStringLiteral("req:q"), std::nullopt, true, false, std::nullopt, std::nullopt);
    view->setRender(render);
    view->setExpanded(true);
    view->setAnswersAlpha(1);
    view->moveSelection(1);
    const QSizeF size(400, view->fittingSize().height());
    view->setFixedSize(size.toSize());
    const auto row = view->currentLayout().rows.at(0);
    const QImage image = UIShots::renderToImage(view, ColorScheme::light, size.width(), size.height());
    const double ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(int(size.width() / 2 * ratio), int(3 * ratio)).rgb(), QColor(Qt::black).rgb());
    // Without a stored bar colour the bar is white, and so is the selected row.
    const QColor rowColour = image.pixelColor(int((row.left() + 3) * ratio), int(row.center().y() * ratio));
    EXPECT_EQ(rowColour.rgb(), QColor(Qt::white).rgb());
}

// The card's material follows its glass, not the system scheme: the automatic look over the default
// (white) bar is a light card in both schemes, the dark preset a dark card in both.
TEST(AgentHUDShotsTest, MaterialFollowsTheGlassInBothSchemes)
{
    const AgentHUDRender render = QVHintKind::benvenuto().render();
    for (const char* look : { "auto", "scuro", "chiaro" }) {
        UserDefaults::standard().set(QStringLiteral("agentHUDGlass"), QString::fromLatin1(look));
        const bool dark = AgentHUDGlass::current().dark;
        EXPECT_EQ(dark, QLatin1String(look) == QLatin1String("scuro"));
        for (const auto scheme : { ColorScheme::light, ColorScheme::dark }) {
            SCOPED_TRACE(std::string(look) + (scheme == ColorScheme::dark ? " in dark" : " in light"));
            auto* view = new AgentHUDView(AgentHUDView::Style::offscreen);
            view->setGlass(AgentHUDGlass::current());
            view->setRender(render);
            view->setExpanded(true);
            view->setFixedSize(view->fittingSize().toSize());
            const QSize size = view->size();
            const QImage image = UIShots::renderToImage(view, scheme, size.width(), size.height());
            const double ratio = image.devicePixelRatio();
            const QColor corner = image.pixelColor(int(size.width() * 0.9 * ratio), int((size.height() - 4) * ratio));
            EXPECT_EQ(corner.lightnessF() < 0.5, dark) << corner.name().toStdString();
        }
    }
    UserDefaults::standard().remove(QStringLiteral("agentHUDGlass"));
}
