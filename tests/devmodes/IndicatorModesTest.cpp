// The caret indicator's and the agent card's self-tests and the hint and hover demos, each run as the program on a
// private display, and the lines the demos log.
#include "ModeProgram.h"

#include "devmodes/AgentCardDemo.h"
#include "devmodes/AgentHUDSelfTest.h"
#include "support/LogLines.h"
#include "support/XvfbSession.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The program in one mode on its own display, with what it logged meanwhile.
struct DisplayedRun {
    ModeRun run;
    QString log;
};

DisplayedRun runOnDisplay(const XvfbSession& display, const QList<std::pair<QString, QString>>& variables)
{
    QProcessEnvironment environment = modeEnvironment(variables);
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const LogMark mark;
    DisplayedRun result;
    result.run = runMode(environment);
    result.log = mark.since();
    return result;
}

QStringList linesWith(const QString& log, const QString& text)
{
    QStringList lines;
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.contains(text))
            lines << line;
    return lines;
}

// Checks the run's verdict lines: the start line, every named check passed, and a summary that
// counts them all and says PASS.
void expectEveryCheckPassed(const QString& log, const QString& area)
{
    EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST %1: avvio").arg(area))) << log.toStdString();
    const QStringList verdicts = linesWith(log, QStringLiteral("SELFTEST %1 ").arg(area));
    EXPECT_FALSE(verdicts.isEmpty());
    for (const QString& line : verdicts)
        EXPECT_TRUE(line.contains(QStringLiteral(": PASS"))) << line.toStdString();
    const QStringList summary = linesWith(log, QStringLiteral("SELFTEST %1: ").arg(area));
    ASSERT_FALSE(summary.isEmpty()) << log.toStdString();
    EXPECT_TRUE(summary.last().endsWith(QStringLiteral("SELFTEST %1: %2/%2 — PASS").arg(area).arg(verdicts.size())))
        << summary.last().toStdString();
}

// Runs a self-test mode on its own display and expects status 0 with every check passed.
DisplayedRun runSelfTest(const char* variable, const QString& area)
{
    XvfbSession display;
    EXPECT_TRUE(display.isRunning()) << display.error().toStdString();
    if (!display.isRunning())
        return {};
    DisplayedRun shown = runOnDisplay(display, { { variable, "1" } });
    EXPECT_TRUE(shown.run.finished) << shown.run.err.toStdString();
    EXPECT_EQ(shown.run.status, 0) << shown.log.toStdString();
    expectEveryCheckPassed(shown.log, area);
    return shown;
}

void expectPassed(const DisplayedRun& shown, const QString& area, const QStringList& names)
{
    for (const QString& name : names)
        EXPECT_TRUE(shown.log.contains(QStringLiteral("SELFTEST %1 %2: PASS").arg(area, name)))
            << name.toStdString() << "\n"
            << shown.log.toStdString();
}

TEST(CaretIndicatorSelfTestMode, everyCheckPassesOnADisplayAndTheStatusSaysSo)
{
    const DisplayedRun shown = runSelfTest("QUENVALE_CARET_SELFTEST", QStringLiteral("caret"));
    // The panel was built and found: its own checks ran instead of the one failure that stands for them.
    expectPassed(shown, QStringLiteral("caret"),
        { "apre-al-cursore", "cronometro-non-riparte", "secondi-formato", "pannello-a-schermo",
            "pannello-senza-ripiego", "pannello-non-attivante", "pannello-non-diventa-chiave",
            "pannello-non-mangia-i-click", "pannello-dentro-lo-schermo", "pannello-a-destra-del-cursore",
            "app-non-attivata", "aggiorna-fase", "pannello-via", "ripiego-notificato", "ripiego-niente-pannello",
            "ripiego-spento-alla-chiusura", "pillola-disegna-il-ripiego", "solo-barre-si-stringe",
            "parola-serif-non-monospace", "riposo-accetta-il-ripiego", "riposo-torna-normale" });
    EXPECT_FALSE(shown.log.contains("pannello-costruito"));
}

TEST(HintDemoLines, rectanglesAreMeasuredFromTheTopAndUnitedWithTheBar)
{
    EXPECT_EQ(AgentCardDemo::hintBarLine(QRectF(600, 10, 80, 6), true), "DEMO hint barra=(600,10 80x6) visibile=1");
    // Hint 300×100 at y 700 (top 200 on a 1000 pt screen), bar below it at y 10: united, grown by 12.
    EXPECT_EQ(
        AgentCardDemo::hintStateLine("benvenuto", QRectF(500, 700, 300, 100), QRectF(600, 10, 80, 6), false, 1000),
        "DEMO hint stato=benvenuto R=488,188,324,814 barraVisibile=0");
    EXPECT_EQ(AgentCardDemo::hintStateLine("disconnesso", QRectF(500, 700, 300, 100), std::nullopt, true, 1000),
        "DEMO hint stato=disconnesso R=488,188,324,124 barraVisibile=1");
    EXPECT_EQ(
        AgentCardDemo::hintClosedLine(std::nullopt, false, 1000), "DEMO hint chiusa barraVisibile=0 R=-40,960,80,80");
}

TEST(HoverDemoLines, onlySideEdgesCountAndAMissingFrameReadsNil)
{
    const QRectF resting(100, 100, 300, 80);
    EXPECT_DOUBLE_EQ(AgentCardDemo::sideEdgeOffset(resting, QRectF(100, 60, 300, 160)), 0);
    EXPECT_DOUBLE_EQ(AgentCardDemo::sideEdgeOffset(resting, QRectF(96, 100, 310, 80)), 6);
    EXPECT_EQ(AgentCardDemo::describe(std::nullopt), "nil");
    EXPECT_EQ(AgentCardDemo::describe(QRectF(1, 2, 3, 4)), "(1.0, 2.0, 3.0, 4.0)");
}

TEST(HintDemoMode, showsBothHintsBesideTheBarThenClosesAndEndsWithStatusZero)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const DisplayedRun shown
        = runOnDisplay(display, { { "QUENVALE_HINT_DEMO", "1" }, { "QUENVALE_HUD_DEMO_SECONDS", "1.5" } });
    ASSERT_TRUE(shown.run.finished) << shown.run.err.toStdString();
    EXPECT_EQ(shown.run.status, 0) << shown.run.err.toStdString();
    EXPECT_TRUE(shown.log.contains("DEMO hint: avvio — 2 riquadri")) << shown.log.toStdString();
    EXPECT_EQ(linesWith(shown.log, "DEMO hint barra=(").size(), 2) << shown.log.toStdString();
    for (const char* name : { "benvenuto", "disconnesso" })
        EXPECT_TRUE(shown.log.contains(QStringLiteral("DEMO hint stato=%1 R=").arg(QString::fromUtf8(name))))
            << name << "\n"
            << shown.log.toStdString();
    // Once the hint has gone the bar is back.
    EXPECT_EQ(linesWith(shown.log, "DEMO hint chiusa barraVisibile=1 R=").size(), 1) << shown.log.toStdString();
    EXPECT_TRUE(shown.log.contains("DEMO hint: fine"));
}

TEST(HUDDemoMode, placesEveryStateWhereTheBarHomeShowsTheCardAndEndsWithStatusZero)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const DisplayedRun shown
        = runOnDisplay(display, { { "QUENVALE_HUD_DEMO", "1" }, { "QUENVALE_HUD_DEMO_SECONDS", "0.8" } });
    ASSERT_TRUE(shown.run.finished) << shown.run.err.toStdString();
    EXPECT_EQ(shown.run.status, 0) << shown.run.err.toStdString();
    const QStringList states = linesWith(shown.log, "DEMO hud stato=");
    ASSERT_EQ(states.size(), 8) << shown.log.toStdString();
    // With no bar up the card is centred across the 1024-pixel screen, never at its left edge.
    for (const QString& line : states) {
        const QRegularExpressionMatch rect
            = QRegularExpression(QStringLiteral("R=(-?[\\d.]+),(-?[\\d.]+),([\\d.]+),([\\d.]+)")).match(line);
        ASSERT_TRUE(rect.hasMatch()) << line.toStdString();
        EXPECT_NEAR(rect.captured(1).toDouble() + rect.captured(3).toDouble() / 2, 512, 1) << line.toStdString();
    }
    EXPECT_TRUE(shown.log.contains("DEMO hud: fine"));
}

TEST(HoverDemoMode, measuresTheCardWhileItsHoverLookComesAndGoes)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const DisplayedRun shown = runOnDisplay(display, { { "QUENVALE_HOVER_DEMO", "1" } });
    ASSERT_TRUE(shown.run.finished) << shown.run.err.toStdString();
    EXPECT_EQ(shown.run.status, 0) << shown.run.err.toStdString();
    EXPECT_EQ(linesWith(shown.log, "AGENT hover (demo): dentro").size(), 3) << shown.log.toStdString();
    EXPECT_EQ(linesWith(shown.log, "AGENT hover (demo): fuori").size(), 3) << shown.log.toStdString();
    const QStringList resting = linesWith(shown.log, "HOVERDEMO riposo=(");
    ASSERT_EQ(resting.size(), 1) << shown.log.toStdString();
    const QStringList result = linesWith(shown.log, "HOVERDEMO esito: scarto max bordi laterali");
    ASSERT_EQ(result.size(), 1) << shown.log.toStdString();
    const QRegularExpressionMatch numbers
        = QRegularExpression(QStringLiteral("= (\\d+\\.\\d{3}) pt su (\\d+) campioni; fine=.* riposo=\\("))
              .match(result.first());
    ASSERT_TRUE(numbers.hasMatch()) << result.first().toStdString();
    // Samples are taken every 1/120 s from 1.2 s to 9 s: on a machine whose processors are all busy the timer
    // fires far less often, so only that the card was measured at all is asked.
    EXPECT_GT(numbers.captured(2).toInt(), 0);
}

TEST(AgentHUDSelfTestEnvelope, entriesAreSortedAndTheEventComesThroughTheBridgesParser)
{
    const QMap<QString, QString> environment { { "TERM_SESSION_ID", "w0t0" }, { "PWD", "/home/a \"b\"" },
        { "TERM_PROGRAM", "Apple_Terminal" } };
    const QByteArray envelope
        = AgentHUDSelfTest::hookEnvelope(QStringLiteral(R"({"session_id":"s","hook_event_name":"Stop"})"), environment);
    EXPECT_EQ(envelope,
        R"({"qv":1,"kind":"hook","env":{"PWD":"/home/a \"b\"","TERM_PROGRAM":"Apple_Terminal",)"
        R"("TERM_SESSION_ID":"w0t0"},"payload":{"session_id":"s","hook_event_name":"Stop"}})");
    const auto event = AgentHUDSelfTest::hookEvent(
        QStringLiteral(R"({"session_id":"s","hook_event_name":"UserPromptSubmit","prompt":"ciao"})"), environment);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, AgentEvent::Kind::promptSubmitted);
    EXPECT_EQ(event->promptLength, 4);
    // A payload that is not JSON yields no event.
    EXPECT_FALSE(AgentHUDSelfTest::hookEvent(QStringLiteral("{non json"), environment));
}

TEST(AgentHUDSelfTestMode, everyCheckOfTheCardPassesOnADisplayAndTheStatusSaysSo)
{
    const DisplayedRun shown = runSelfTest("QUENVALE_HUD_SELFTEST", QStringLiteral("hud"));
    // The run reached its last check: nothing ended it early.
    expectPassed(shown, QStringLiteral("hud"),
        { "connect-prompt", "il-si-non-basta", "nessuna-risposta-dopo-il-si", "conferma-passa",
            "risposta-vecchia-non-passa", "opzione-consegnata", "digest", "digest-si-chiude", "domanda-scade",
            "niente-battuto-nel-terminale", "front-domanda-resta-di-default" });
}

} // namespace
