// The caret probe's records, and the probe run as the program on a private display.
#include "ModeProgram.h"

#include "devmodes/AgentCardDemo.h"
#include "devmodes/CaretModes.h"
#include "support/LogLines.h"
#include "support/XvfbSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

TEST(CaretProbeRecord, aPillHasNoRectangleAndFails)
{
    CaretLocator::CaretDiagnosis diagnosis;
    diagnosis.placement = CaretPlacement::pill();
    const QJsonObject record = CaretModes::probeRecord(diagnosis, std::nullopt, 1000);
    EXPECT_EQ(record.value("strategia").toString(), "S4");
    EXPECT_EQ(record.value("esito").toString(), "FAIL");
    EXPECT_TRUE(record.value("rect").isNull());
    EXPECT_EQ(record.value("fontFamiglia").toString(), "marchio");
    EXPECT_EQ(record.value("fontVia").toString(), "ripiego");
    EXPECT_FALSE(record.contains("pannello"));
}

TEST(CaretProbeRecord, aFoundCaretIsMeasuredFromTheTopAndJudgedByItsField)
{
    CaretLocator::CaretDiagnosis diagnosis;
    diagnosis.placement.rect = QRectF(100, 500, 2, 20);
    diagnosis.placement.strategy = CaretStrategy::axBounds;
    diagnosis.placement.lineHeight = 20;
    diagnosis.field = QRectF(50, 450, 400, 100);
    CaretFontChoice font;
    font.monospace = true;
    font.via = QStringLiteral("ax");
    diagnosis.placement.font = font;
    const QJsonObject record = CaretModes::probeRecord(diagnosis, QRectF(110, 490, 96, 30), 1000);
    EXPECT_EQ(record.value("esito").toString(), "PASS");
    EXPECT_EQ(record.value("rectTop").toArray(), (QJsonArray { 100, 480, 2, 20 }));
    EXPECT_EQ(record.value("campoTop").toArray(), (QJsonArray { 50, 450, 400, 100 }));
    EXPECT_EQ(record.value("pannelloTop").toArray(), (QJsonArray { 110, 480, 96, 30 }));
    EXPECT_EQ(record.value("fontFamiglia").toString(), "sistema-mono");
    EXPECT_TRUE(record.value("fontMono").toBool());
    // The text is compact with sorted keys.
    const QString text = CaretModes::recordText(record);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"altezzaRiga\":20,\"app\":"))) << text.toStdString();

    diagnosis.field = QRectF(600, 450, 100, 100);
    EXPECT_EQ(CaretModes::probeRecord(diagnosis, std::nullopt, 1000).value("esito").toString(), "FAIL");
}

TEST(CaretProbeMode, printsOneRecordPerRoundAndEndsWithStatusZero)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    QProcessEnvironment environment
        = modeEnvironment({ { "QUENVALE_CARET_PROBE", "1" }, { "QUENVALE_CARET_ROUNDS", "2" } });
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const ModeRun run = runMode(environment);
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    for (int round = 1; round <= 2; ++round) {
        const QJsonObject record = QJsonDocument::fromJson(lines[round - 1].toUtf8()).object();
        EXPECT_EQ(record.value("giro").toInt(), round);
        EXPECT_TRUE(record.contains("strategia"));
        EXPECT_EQ(record.value("zona").toArray().size(), 4);
    }
}

} // namespace

namespace {

TEST(AgentCardDemoLines, rectanglesAreMeasuredFromTheTopWithTheirMargin)
{
    EXPECT_EQ(AgentCardDemo::stateLine("question", QRectF(100, 700, 300, 150), 1000),
        "DEMO hud stato=question R=88,138,324,174");
    for (double t : { 0.0, 0.5, 1.0, 2.0, 10.0 }) {
        EXPECT_GE(AgentCardDemo::waveLevel(t), 0.05 - 1e-9);
        EXPECT_LE(AgentCardDemo::waveLevel(t), 0.95 + 1e-9);
    }
}

TEST(AgentCardDemoMode, showsEveryStateOnADisplayAndEndsWithStatusZero)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    QProcessEnvironment environment = modeEnvironment(
        { { "QUENVALE_HUD_DEMO", "1" }, { "QUENVALE_HUD_DEMO_SECONDS", "0.7" }, { "QUENVALE_HUD_DEMO_ERRORX", "1" } });
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const LogMark mark;
    const ModeRun run = runMode(environment);
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString log = mark.since();
    EXPECT_TRUE(log.contains("DEMO hud: avvio — 8 stati, uno ogni 3 s"));
    for (const char* name :
        { "connect", "idle", "working", "question", "permission", "destructive", "needsinput", "done" })
        EXPECT_TRUE(log.contains(QStringLiteral("DEMO hud stato=%1 R=").arg(QString::fromUtf8(name)))) << name;
    EXPECT_TRUE(log.contains("DEMO hud: fine"));
}

} // namespace
