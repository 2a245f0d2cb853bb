// Every card state drawn offscreen in both schemes, written as PNG files to look at, with the pixels
// that must hold sampled.
#include "HudTestSupport.h"
#include "core/SettingsKeys.h"

#include "agent/hud/AgentHUDScenes.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/QVHintKind.h"
#include "platform/Clock.h"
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
            AgentHUDView* view = AgentHUDScenes::build(UserDefaults::standard(), shot);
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
    auto* view = new AgentHUDView(UserDefaults::standard(), AgentHUDView::Style::notch);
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
        writeSetting(UserDefaults::standard(), SettingsKeys::agentHUDGlass, QString::fromLatin1(look));
        const bool dark = AgentHUDGlass::current(UserDefaults::standard()).dark;
        EXPECT_EQ(dark, QLatin1String(look) == QLatin1String("scuro"));
        for (const auto scheme : { ColorScheme::light, ColorScheme::dark }) {
            SCOPED_TRACE(std::string(look) + (scheme == ColorScheme::dark ? " in dark" : " in light"));
            auto* view = new AgentHUDView(UserDefaults::standard(), AgentHUDView::Style::offscreen);
            view->setGlass(AgentHUDGlass::current(UserDefaults::standard()));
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
    removeSetting(UserDefaults::standard(), SettingsKeys::agentHUDGlass);
}

namespace {
std::optional<UIShots::Scene> scene(const QString& name)
{
    for (const UIShots::Scene& s : AgentHUDScenes::scenes(UserDefaults::standard(), Scheduler::main()))
        if (s.name() == name)
            return s;
    return std::nullopt;
}

// The bounding box, in points, of the light pixels inside a region of an image.
QRectF lightPixels(const QImage& image, const QRectF& region)
{
    const double ratio = image.devicePixelRatio();
    QRectF box;
    for (int y = int(region.top() * ratio); y < int(region.bottom() * ratio); ++y)
        for (int x = int(region.left() * ratio); x < int(region.right() * ratio); ++x)
            if (image.pixelColor(x, y).lightnessF() > 0.6)
                box |= QRectF(x / ratio, y / ratio, 1 / ratio, 1 / ratio);
    return box;
}
} // namespace

// Folded into the wings, the card ends as the wings themselves with its logo, in the bar's ink, where
// the wings draw theirs; closed into the bare notch, its logo fades where it was and nothing of it
// reaches the wings' place. Every frame of both movements is written out in both schemes.
TEST(AgentHUDShotsTest, FoldedCardLandsItsLogoOnTheWings)
{
    const QString folder = shotsFolder();
    for (const UIShots::Scene& s : AgentHUDScenes::scenes(UserDefaults::standard(), Scheduler::main()))
        if (s.name().startsWith(QLatin1String("agent-notch-fold"))
            || s.name().startsWith(QLatin1String("agent-notch-close")))
            for (const auto scheme : { ColorScheme::light, ColorScheme::dark }) {
                const QImage image = UIShots::renderToImage(s.build(scheme), scheme, s.width(), s.height());
                ASSERT_FALSE(image.isNull()) << s.name().toStdString();
                EXPECT_TRUE(image.save(
                    QDir(folder).filePath(s.name() + (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"))));
            }

    const auto folded = scene(QStringLiteral("agent-notch-fold-100"));
    const auto closed = scene(QStringLiteral("agent-notch-close-100"));
    const auto wings = scene(QStringLiteral("agent-notch-fold-wings"));
    ASSERT_TRUE(folded && closed && wings);
    // The left wing of the 185 pt notch centred in the scene, along its top edge; in the dark scheme
    // only the logos are light there.
    const QRectF leftWing((folded->width() - 185) / 2 - 48, 0, 48, 32);
    const QImage foldImage
        = UIShots::renderToImage(folded->build(ColorScheme::dark), ColorScheme::dark, folded->width(), folded->height());
    const QImage wingsImage
        = UIShots::renderToImage(wings->build(ColorScheme::dark), ColorScheme::dark, wings->width(), wings->height());
    const QImage closeImage
        = UIShots::renderToImage(closed->build(ColorScheme::dark), ColorScheme::dark, closed->width(), closed->height());
    const QRectF landed = lightPixels(foldImage, leftWing);
    const QRectF theirs = lightPixels(wingsImage, leftWing);
    ASSERT_FALSE(theirs.isEmpty()) << "the wings draw a logo";
    ASSERT_FALSE(landed.isEmpty()) << "the card's logo reached the left wing";
    EXPECT_NEAR(landed.center().x(), theirs.center().x(), 1.5);
    EXPECT_NEAR(landed.center().y(), theirs.center().y(), 1.5);
    EXPECT_LE(landed.height(), 20.5) << "the logo shrank to the wings' size";
    // The card closed into the bare notch shows nothing of its logo any more.
    const QRectF notch((closed->width() - 185) / 2, 0, 185, 32);
    EXPECT_TRUE(lightPixels(closeImage, notch).isEmpty());
}

// The notch card hangs from the screen's top edge: its outline's top row spans the whole width (a
// rounded top corner would leave the edge showing), the body is narrower by the shoulders, and the
// bottom corners are round.
TEST(AgentHUDShotsTest, NotchCardOutlineIsSquareAlongTheTopEdge)
{
    const QPainterPath shape = AgentHUDView::notchCardShape(QRectF(0, 0, 400, 200), 20);
    for (const QPointF inside : { QPointF(5, 0.2), QPointF(395, 0.2), QPointF(200, 0.2), QPointF(15, 100),
             QPointF(385, 100), QPointF(200, 199.5) })
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    for (const QPointF outside : { QPointF(5, 100), QPointF(395, 100), QPointF(11, 199.5), QPointF(389, 199.5) })
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
}
