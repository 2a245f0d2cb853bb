// The caret probe's records, and the probe run as the program on a private display, with and without a
// text field whose caret it can find.
#include "ModeProgram.h"

#include "devmodes/AgentCardDemo.h"
#include "devmodes/CaretModes.h"
#include "platform/ChildProcess.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/XvfbSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Checks the caret probe's JSON record in two ways: built directly from hand-made diagnoses, then
// read back from the program run on a private X display. The helper probe() runs the program for
// two rounds, parses its standard output one record per line and keeps what was logged meanwhile.
// One run has nothing to find and must fail; the other starts a helper text window on a private
// accessibility bus and must pass. The last two tests treat the agent card demo the same way,
// first its pure functions and then a full run.
TEST(CaretProbeRecord, aPillHasNoRectangleAndFails)
{
    CaretLocator::CaretDiagnosis diagnosis;
    diagnosis.placement = CaretPlacement::pill();
    const QJsonObject record = CaretModes::probeRecord(diagnosis, std::nullopt, 1000);
    EXPECT_EQ(record.value("strategia").toString(), "S4");
    EXPECT_EQ(record.value("esito").toString(), "FAIL");
    // isNull() is false for a missing key, so the record must carry "rect" as an explicit null.
    // The panel differs: with none passed, its key is left out altogether.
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
    // The input counts y upwards from the bottom of a 1000 high screen, and the record gives the
    // distance from the top to the upper edge: 1000 - 500 - 20 = 480.
    EXPECT_EQ(record.value("rectTop").toArray(), (QJsonArray { 100, 480, 2, 20 }));
    EXPECT_EQ(record.value("campoTop").toArray(), (QJsonArray { 50, 450, 400, 100 }));
    // Same conversion for the panel: 1000 - 490 - 30 = 480, level with the caret's top edge.
    EXPECT_EQ(record.value("pannelloTop").toArray(), (QJsonArray { 110, 480, 96, 30 }));
    EXPECT_EQ(record.value("fontFamiglia").toString(), "sistema-mono");
    EXPECT_TRUE(record.value("fontMono").toBool());
    // The text is compact with sorted keys.
    const QString text = CaretModes::recordText(record);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"altezzaRiga\":20,\"app\":"))) << text.toStdString();

    // The field now spans x 600 to 700 while the caret stays at x 100: a caret that was found
    // still fails when it lies outside its field.
    diagnosis.field = QRectF(600, 450, 100, 100);
    EXPECT_EQ(CaretModes::probeRecord(diagnosis, std::nullopt, 1000).value("esito").toString(), "FAIL");
}

// The probe on a display, its rounds' records and its status, with what it logged meanwhile.
struct ProbeRun {
    ModeRun run;
    QList<QJsonObject> records;
    QString log;
};

ProbeRun probe(const XvfbSession& display, const QList<std::pair<QString, QString>>& more = {})
{
    QProcessEnvironment environment
        = modeEnvironment({ { "QUENVALE_CARET_PROBE", "1" }, { "QUENVALE_CARET_ROUNDS", "2" } });
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Inserted last, so a caller's value replaces a default of the same name.
    for (const auto& [name, value] : more)
        environment.insert(name, value);
    // Taken before the program starts, so that since() returns this run's lines and not those of
    // earlier tests.
    const LogMark mark;
    ProbeRun probed;
    probed.run = runMode(environment);
    probed.log = mark.since();
    // A line that is not JSON would parse to an empty object and still be appended, so the
    // callers' check for exactly two records also shows that nothing else was printed there.
    for (const QString& line : probed.run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        probed.records.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return probed;
}

// Nothing on the display has a caret to find: every round fails, and so does the probe.
TEST(CaretProbeMode, printsOneRecordPerRoundAndFailsWhenNoRoundFindsTheCaret)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const ProbeRun probed = probe(display);
    ASSERT_TRUE(probed.run.finished) << probed.run.err.toStdString();
    EXPECT_EQ(probed.run.status, 1) << probed.run.err.toStdString();
    ASSERT_EQ(probed.records.size(), 2) << probed.run.out.toStdString();
    // Rounds are numbered from 1 in the records but stored from index 0. The size assertion above
    // keeps the indexing within the list.
    for (int round = 1; round <= 2; ++round) {
        const QJsonObject& record = probed.records[round - 1];
        EXPECT_EQ(record.value("giro").toInt(), round);
        EXPECT_EQ(record.value("esito").toString(), "FAIL");
        EXPECT_TRUE(record.contains("strategia"));
        // The searched area is reported as four numbers even when no caret was found in it.
        EXPECT_EQ(record.value("zona").toArray().size(), 4);
    }
    // The closing line counts the failed rounds, 2 of 2 here, and must reach both standard error
    // and the log.
    const QString failure = QStringLiteral("SONDA caret: fine — 2 giri su 2 senza il cursore al suo posto → FAIL");
    EXPECT_TRUE(probed.run.err.contains(failure)) << probed.run.err.toStdString();
    EXPECT_TRUE(probed.log.contains(failure)) << probed.log.toStdString();
}

// A focused text field on the accessibility bus: every round finds its caret inside the field.
TEST(CaretProbeMode, findsTheCaretOfAnAccessibleFieldInEveryRoundAndEndsWithStatusZero)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    const QString ready = testHome() + QStringLiteral("/probe-field.ready");
    // A file left by an earlier run would end the wait below before the new window has the focus.
    QFile::remove(ready);
    ChildProcess::Options field;
    field.program = buildDir() + QStringLiteral("/tests/support/AtSpiTextWindow/qv_atspi_text_window");
    field.arguments = { ready, QStringLiteral("dove sta il cursore") };
    // The window shares the probe's display but gets the private bus as its session bus, with Qt's
    // accessibility switched on explicitly rather than left to detection.
    field.extraEnvironment = { { QStringLiteral("DISPLAY"), display.displayName() },
        { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
        { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") },
        { QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1") },
        { QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address() } };
    QString failure;
    const auto fieldProcess = ChildProcess::spawn(field, &failure);
    ASSERT_TRUE(fieldProcess) << failure.toStdString();
    // The probe looks for a focused field, so it must not start until the helper has created its
    // ready file.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); })) << "the text field never took the focus";

    // The probe is given the accessibility bus's own address, while the window above was given the
    // session bus address.
    const ProbeRun probed = probe(display, { { "AT_SPI_BUS_ADDRESS", bus.accessibilityAddress() } });
    ASSERT_TRUE(probed.run.finished) << probed.run.err.toStdString();
    EXPECT_EQ(probed.run.status, 0) << probed.run.err.toStdString() << probed.log.toStdString();
    ASSERT_EQ(probed.records.size(), 2) << probed.run.out.toStdString();
    for (const QJsonObject& record : probed.records) {
        EXPECT_EQ(record.value("esito").toString(), "PASS") << CaretModes::recordText(record).toStdString();
        EXPECT_EQ(record.value("rect").toArray().size(), 4) << CaretModes::recordText(record).toStdString();
    }
    EXPECT_TRUE(probed.log.contains(QStringLiteral("SONDA caret: fine"))) << probed.log.toStdString();
    // The arrow is part of the text searched for, so only a failing verdict line matches, not the
    // bare word.
    EXPECT_FALSE(probed.log.contains(QStringLiteral("→ FAIL"))) << probed.log.toStdString();
}

} // namespace

namespace {

TEST(AgentCardDemoLines, rectanglesAreMeasuredFromTheTopWithTheirMargin)
{
    // The top edge is 1000 - 700 - 150 = 150. A margin of 12 on every side then gives x 100 - 12 =
    // 88, y 150 - 12 = 138, width 300 + 24 = 324 and height 150 + 24 = 174.
    EXPECT_EQ(AgentCardDemo::stateLine("question", QRectF(100, 700, 300, 150), 1000),
        "DEMO hud stato=question R=88,138,324,174");
    // The level has to stay between 0.05 and 0.95 at each sampled time; the 1e-9 allows for
    // floating point rounding at the ends.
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
    // The expected opening line announces 3 s per state although the environment asks for 0.7.
    EXPECT_TRUE(log.contains("DEMO hud: avvio — 8 stati, uno ogni 3 s"));
    // The eight names match the count in the opening line. Ending the pattern with " R=" requires
    // the whole name followed by a rectangle.
    for (const char* name :
        { "connect", "idle", "working", "question", "permission", "destructive", "needsinput", "done" })
        EXPECT_TRUE(log.contains(QStringLiteral("DEMO hud stato=%1 R=").arg(QString::fromUtf8(name)))) << name;
    EXPECT_TRUE(log.contains("DEMO hud: fine"));
}

} // namespace
