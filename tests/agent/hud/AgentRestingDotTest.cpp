// The resting dot beside the notch: where its window goes, that it hides where no screen has a notch,
// keeps its window across shows, and paints its kind's colour.
#include "agent/hud/AgentRestingDot.h"

#include "overlay/NonActivatingPanel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
const QRectF notch(1020, 1048, 200, 32); // y-up: the top edge of a 1080 pt screen
}

TEST(AgentRestingDot, SitsSixPointsRightOfTheNotchCentredOnIt)
{
    // The 6 pt dot at (round(1226), round(1064 − 3)), with 4 pt around it.
    EXPECT_EQ(AgentRestingDot::frameFor(notch), QRectF(1222, 1057, 14, 14));
    // Halves round away from zero.
    EXPECT_EQ(AgentRestingDot::frameFor(QRectF(10.5, 100, 100, 31)), QRectF(113, 109, 14, 14));
    EXPECT_TRUE(AgentRestingDot::inHoverZone(notch, QPointF(1015, 1050)));
    EXPECT_TRUE(AgentRestingDot::inHoverZone(notch, QPointF(1235, 1064)));
    EXPECT_FALSE(AgentRestingDot::inHoverZone(notch, QPointF(1240, 1064)));
    EXPECT_FALSE(AgentRestingDot::inHoverZone(notch, QPointF(1100, 1030)));
}

TEST(AgentRestingDot, HidesWhereNoScreenHasANotch)
{
    AgentRestingDot dot([] { return std::nullopt; });
    dot.show(AgentAlertKind::question);
    EXPECT_FALSE(dot.kind().has_value());
    EXPECT_FALSE(dot.isVisible());
}

TEST(AgentRestingDot, KeepsItsWindowAndRedrawsForANewKind)
{
    std::optional<QRectF> where = notch;
    AgentRestingDot dot([&where] { return where; });
    dot.show(AgentAlertKind::question);
    ASSERT_TRUE(dot.isVisible());
    NonActivatingPanel* panel = dot.panel();
    EXPECT_EQ(dot.kind(), AgentAlertKind::question);
    EXPECT_EQ(dot.notch(), notch);
    EXPECT_EQ(dot.frame(), AgentRestingDot::frameFor(notch));
    const QRect placed = panel->geometry();

    dot.show(AgentAlertKind::permission);
    EXPECT_EQ(dot.panel(), panel);
    EXPECT_EQ(panel->geometry(), placed) << "the same notch does not move the window";
    EXPECT_EQ(dot.view()->kind, AgentAlertKind::permission);

    dot.hide();
    EXPECT_FALSE(dot.isVisible());
    EXPECT_FALSE(dot.kind().has_value());
    dot.show(AgentAlertKind::question);
    EXPECT_EQ(dot.panel(), panel);
    EXPECT_TRUE(dot.isVisible());

    where.reset(); // the notched screen went away
    dot.show(AgentAlertKind::question);
    EXPECT_FALSE(dot.isVisible());
    EXPECT_FALSE(dot.kind().has_value());
}

TEST(AgentRestingDot, PaintsTheKindsColourAndNothingWithoutAKind)
{
    AgentRestingDotView view;
    view.resize(14, 14);
    const auto paint = [&view] {
        QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (const AgentAlertKind kind : { AgentAlertKind::done, AgentAlertKind::question, AgentAlertKind::permission }) {
        view.kind = kind;
        const QImage image = paint();
        EXPECT_EQ(image.pixelColor(7, 7).rgb(), agentAlertKindColor(kind).rgb());
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    }
    view.kind.reset();
    EXPECT_EQ(paint().pixelColor(7, 7).alpha(), 0);
}
