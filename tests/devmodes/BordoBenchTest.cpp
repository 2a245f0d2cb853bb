// The edge bench's measurements and report, without a display.
#include "devmodes/BordoBench.h"

#include <gtest/gtest.h>

namespace {

using BordoBench::Tally;

TEST(BordoBench, aDeviationOfExactlyTheToleranceIsOnTheEdgeButStillTheWorst)
{
    Tally tally;
    BordoBench::countTick(tally, 0.01);
    EXPECT_EQ(tally.frames, 1);
    EXPECT_EQ(tally.off, 0);
    EXPECT_DOUBLE_EQ(tally.worst, 0.01);
    BordoBench::countTick(tally, 0.5);
    BordoBench::countTick(tally, 0.2);
    EXPECT_EQ(tally.frames, 3);
    EXPECT_EQ(tally.off, 2);
    EXPECT_DOUBLE_EQ(tally.worst, 0.5);
    EXPECT_TRUE(BordoBench::reportLine(QStringLiteral("avviso"), tally).contains(QStringLiteral("peggiore=0.500 pt")));
}

TEST(BordoBench, aTickTakesAtMostOneShotAndALaterTickTakesTheNextPoint)
{
    QList<double> pending = BordoBench::shotPlan;
    EXPECT_FALSE(BordoBench::dueShot(pending, 0.05));
    // Past two points at once: only the first is taken now.
    EXPECT_EQ(BordoBench::dueShot(pending, 0.40), 0.12);
    EXPECT_EQ(BordoBench::dueShot(pending, 0.41), 0.30);
    EXPECT_FALSE(BordoBench::dueShot(pending, 0.50));
    EXPECT_EQ(BordoBench::dueShot(pending, 0.90), 0.55);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(BordoBench::dueShot(pending, 1.0));
    EXPECT_EQ(BordoBench::shotName(QStringLiteral("scelte"), 0.31), QStringLiteral("bordo-scelte-31"));
    EXPECT_EQ(BordoBench::shotName(QStringLiteral("hover"), 0.555), QStringLiteral("bordo-hover-56"));
}

TEST(BordoBench, aPhaseFailsWithoutTicksWithATickOffOrWithAShotThatIsNotClean)
{
    const struct {
        const char* name;
        Tally tally;
        bool passed;
    } cases[] = {
        { "clean", { 12, 0, 0.004, { { "bordo-avviso-12", 0 } } }, true },
        { "never ticked", { 0, 0, 0, {} }, false },
        { "a tick off", { 12, 1, 0.5, {} }, false },
        { "light gap in the top row", { 12, 0, 0, { { "bordo-avviso-12", 0 }, { "bordo-avviso-30", 7 } } }, false },
        { "shot not measurable", { 12, 0, 0, { { "bordo-avviso-12", -1 } } }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BordoBench::phasePassed(c.tally), c.passed);
    }
    EXPECT_EQ(BordoBench::reportLine(QStringLiteral("scelte"), cases[3].tally),
        QStringLiteral("BORDOBENCH scelte: fotogrammi=12 scostati=0 peggiore=0.000 pt "
                       "scatti[bordo-avviso-12=0px bordo-avviso-30=7px] → FAIL"));
    EXPECT_EQ(BordoBench::reportLine(QStringLiteral("hover"), cases[1].tally),
        QStringLiteral("BORDOBENCH hover: fotogrammi=0 scostati=0 peggiore=0.000 pt scatti[] → FAIL"));
}

} // namespace

namespace {

TEST(BordoLiveMeasure, aPointerPayloadNamesAPointOrLeavesTheRealMouse)
{
    const QRectF screen(0, 0, 1024, 768);
    const struct {
        const char* payload;
        std::optional<QPointF> point;
        const char* shown;
    } cases[] = {
        { "12.5, 300", QPointF(12.5, 300), "12.5,300.0" },
        { "a,1,2", QPointF(1, 2), "1.0,2.0" },
        { "notch", QPointF(512, 760), "512.0,760.0" },
        { "fuori", QPointF(512, 368), "512.0,368.0" },
        { "1,2,3", std::nullopt, "mouse vero" },
        { "10", std::nullopt, "mouse vero" },
        { "via", std::nullopt, "mouse vero" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const QString payload = QString::fromUtf8(c.payload);
        const std::optional<QPointF> point = BordoBench::pointerTarget(payload, screen);
        EXPECT_EQ(point, c.point);
        EXPECT_EQ(BordoBench::pointerLine(1.5, payload, point),
            QStringLiteral("BORDOMISURA t=1.5000 puntatore %1 → %2").arg(payload, QString::fromUtf8(c.shown)));
    }
}

} // namespace
