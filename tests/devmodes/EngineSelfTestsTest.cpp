// The cleanup-level and writing-style self-tests: their checks, and the program run in those modes on a
// private copy of the settings, which the user's own file never notices.
#include "ModeProgram.h"

#include "devmodes/EngineSelfTests.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using EngineSelfTests::Check;

std::optional<Check> named(const QList<Check>& checks, const QString& name)
{
    for (const Check& check : checks)
        if (check.nome == name)
            return check;
    return std::nullopt;
}

TEST(EngineSelfTestWords, contentWordsFoldAccentsAndDropShortRuns)
{
    EXPECT_EQ(EngineSelfTests::contentWords(QStringLiteral("Caffè, c'è: dovremmo CAFFE 1234 ok")),
        (QSet<QString> { "caffe", "dovremmo", "1234" }));
    EXPECT_EQ(EngineSelfTests::tokens(QStringLiteral("Cioè, ehm... cioe")), (QStringList { "cioè", "ehm", "cioe" }));
}

TEST(EngineSelfTestWords, passesComeFromTheEnvironmentWithTheirFloor)
{
    const struct {
        const char* value;
        int passes;
    } rows[] = { { "0", 1 }, { "-4", 1 }, { "1", 1 }, { "2", 2 }, { "5", 5 }, { "abc", 3 }, { "2.5", 3 }, { "", 3 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        qputenv("QUENVALE_CLEANUP_SELFTEST_N", row.value);
        EXPECT_EQ(EngineSelfTests::passesFromEnvironment("QUENVALE_CLEANUP_SELFTEST_N"), row.passes);
    }
    qunsetenv("QUENVALE_CLEANUP_SELFTEST_N");
    EXPECT_EQ(EngineSelfTests::passesFromEnvironment("QUENVALE_CLEANUP_SELFTEST_N"), 3);
    EXPECT_TRUE(EngineSelfTests::majority(2, 3));
    EXPECT_FALSE(EngineSelfTests::majority(1, 2));
}

TEST(CleanupLevelChecks, judgeEachLevelByMajority)
{
    const QString raw = QStringLiteral("allora praticamente volevo dirti che cioè il progetto è tipo quasi finito");
    const QStringList fillers { "allora", "praticamente", "cioè", "tipo" };

    auto none = CleanupLevelSelfTest::checks("none", raw, fillers, { raw, raw, "x" }, { 0.01, 0.02, 0.01 });
    ASSERT_EQ(none.size(), 2);
    EXPECT_TRUE(none[0].ok);
    EXPECT_TRUE(none[1].ok);
    none = CleanupLevelSelfTest::checks("none", raw, fillers, { raw }, { 0.25 });
    EXPECT_FALSE(none[1].ok);
    EXPECT_EQ(none[1].atteso, "risposta immediata (<0,2 s) — misurato 0.250s");

    const QString light = QStringLiteral("Allora, praticamente volevo dirti che cioè il progetto è tipo quasi finito.");
    for (const Check& check : CleanupLevelSelfTest::checks("light", raw, fillers, { light, light }, { 1, 1 }))
        EXPECT_TRUE(check.ok) << check.nome.toStdString();
    const auto invented = CleanupLevelSelfTest::checks(
        "light", raw, fillers, { QStringLiteral("Volevo dirti che la riunione è finita.") }, { 1 });
    EXPECT_FALSE(named(invented, "«Leggera» non toglie parole")->ok);
    EXPECT_FALSE(named(invented, "«Leggera» non inventa parole")->ok);

    // "cioe" without its accent is not the filler "cioè"; a shortened text is a summary.
    const auto medium = CleanupLevelSelfTest::checks("medium", raw, fillers,
        { QStringLiteral("Volevo dirti che cioe il progetto è tipo quasi finito, allora praticamente.") }, { 1 });
    EXPECT_TRUE(named(medium, "«Media» toglie almeno un intercalare")->ok);
    const auto summary
        = CleanupLevelSelfTest::checks("medium", raw, fillers, { QStringLiteral("Progetto quasi finito.") }, { 1 });
    EXPECT_FALSE(named(summary, "«Media» non riassume")->ok);
    EXPECT_EQ(named(summary, "«Media» toglie almeno un intercalare")->atteso,
        "meno occorrenze di [allora, praticamente, cioè, tipo] che nel grezzo");
}

TEST(StyleToneChecks, followEachToneAndCategory)
{
    const QString raw = QStringLiteral("ciao senti sei libero domani");
    auto list = StyleToneSelfTest::checks(StyleTone::excited, StyleCategory::personal, raw, "ciao! sei libero domani");
    EXPECT_TRUE(named(list, "tutto in minuscolo")->ok);
    EXPECT_TRUE(named(list, "punteggiatura al minimo")->ok);

    list = StyleToneSelfTest::checks(StyleTone::excited, StyleCategory::work, raw, "Ciao! Senti! Sei libero! Domani!");
    EXPECT_TRUE(named(list, "punto esclamativo presente")->ok);
    EXPECT_FALSE(named(list, "non urla")->ok);

    EXPECT_TRUE(
        named(StyleToneSelfTest::checks(StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani?"),
            "frase chiusa dalla punteggiatura")
            ->ok);
    EXPECT_FALSE(
        named(StyleToneSelfTest::checks(StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani:"),
            "frase chiusa dalla punteggiatura")
            ->ok);

    list = StyleToneSelfTest::checks(
        StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani per la riunione?");
    const Check invented = *named(list, "nessuna parola inventata");
    EXPECT_FALSE(invented.ok);
    EXPECT_EQ(invented.atteso, "ogni parola dell'output è nel grezzo — trovate: riunione");
    EXPECT_EQ(StyleToneSelfTest::checks(StyleTone::casual, StyleCategory::work, raw, raw).first().ok, false);
}

// The user's settings file, with values the self-tests change while they run.
QByteArray placeUserSettings()
{
    const QString folder = configDirectory();
    QDir().mkpath(folder);
    const QByteArray content = R"({"cleanupLevel": "light", "language": "auto", "styleTone-email": "formal"})";
    QFile file(folder + QStringLiteral("/defaults.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return content;
}

QByteArray userSettings()
{
    QFile file(configDirectory() + QStringLiteral("/defaults.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CleanupLevelSelfTestMode, withoutAWorkingEngineTheRedChecksEndWithStatusOneAndTheSettingsStay)
{
    const QByteArray before = placeUserSettings();
    const QString report = QDir(testHome()).filePath(QStringLiteral("cleanup-report.json"));
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_CLEANUP_SELFTEST", "1" },
        { "QUENVALE_CLEANUP_SELFTEST_N", "1" }, { "QUENVALE_CLEANUP_SELFTEST_OUT", report } }));
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("=== SELF-TEST LIVELLI DI PULIZIA AI ===\nmotore di pulizia: Ollama gemma3:4b\n"));
    EXPECT_TRUE(run.out.contains("passate per livello: 1\n"));
    EXPECT_TRUE(run.out.contains("lingua di dettatura: en → prompt in inglese"));
    EXPECT_TRUE(
        run.out.contains("  ✓ «Nessuna» restituisce ESATTAMENTE il dettato — atteso: output identico al grezzo"));
    EXPECT_TRUE(run.out.contains("  ✗ «Leggera» tocca il testo (punteggiatura e maiuscole)"));
    EXPECT_TRUE(run.out.contains("Come leggere i rossi"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("report JSON: ") + report));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[8].toObject().value("lingua").toString(), "it-filler");
    EXPECT_EQ(entries[8].toObject().value("livello").toString(), "medium");
    EXPECT_EQ(userSettings(), before);
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({ "qv-selftest-*" }, QDir::Dirs).isEmpty());
}

TEST(CleanupLevelSelfTestMode, anInterruptionEndsWith130AndLeavesTheSettingsUntouched)
{
    const QByteArray before = placeUserSettings();
    QProcess process;
    // Enough passes that the run is still going when the signal comes.
    process.setProcessEnvironment(
        modeEnvironment({ { "QUENVALE_CLEANUP_SELFTEST", "1" }, { "QUENVALE_CLEANUP_SELFTEST_N", "100000000" } }));
    process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(process.waitForStarted(-1));
    QString out;
    while (!out.contains("GREZZO:") && process.waitForReadyRead(int(peerDeadline.count())))
        out += QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_TRUE(out.contains("GREZZO:")) << out.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(userSettings(), before);
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({ "qv-selftest-*" }, QDir::Dirs).isEmpty());
}

TEST(StyleToneSelfTestMode, runsEveryCategoryAndToneOnAPrivateCopyOfTheSettings)
{
    const QByteArray before = placeUserSettings();
    // A relative report path is taken from the folder the program runs in.
    ASSERT_TRUE(QDir::setCurrent(testHome()));
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_STYLE_SELFTEST", "1" },
        { "QUENVALE_STYLE_SELFTEST_N", "1" }, { "QUENVALE_STYLE_SELFTEST_OUT", "style.json" } }));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    for (const char* header : { "── PERSONAL ", "── WORK ", "── EMAIL ", "── OTHER " })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(header))) << header;
    EXPECT_TRUE(run.out.contains("[MOLTO INFORMALE]"));
    EXPECT_TRUE(run.out.contains("[ENTUSIASTA]"));
    EXPECT_TRUE(run.out.contains("  ✗ [0/1] la pulizia non è stata rifiutata"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("report JSON: ") + QDir::current().absoluteFilePath("style.json")));
    QFile::remove(QStringLiteral("style.json"));
    EXPECT_EQ(userSettings(), before);
}

} // namespace
