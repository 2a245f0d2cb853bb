// The cleanup-level and writing-style self-tests: their checks, and the program run in those modes on a
// private copy of the settings, which the user's own file never notices.
#include "ModeProgram.h"
#include "core/DictationLanguageCheck.h"
#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/StyleTone.h"
#include "devmodes/EngineSelfTests.h"
#include "engines/ModelCatalog.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestFiles.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using EngineSelfTests::Check;

// Tests the two engine self-tests at two levels: their check functions called directly on
// hand-written replies, then the whole program run as a child process. Green runs write a settings
// file, a placeholder model and a table of answers keyed by prompt text and raw dictation, so that
// every request gets a fitting reply. Red runs place known settings, let the engine fail and
// compare the file byte for byte afterwards. Both kinds use the same defaults.json, so it is
// written anew before each run. Single checks are looked up by their exact name, and callers
// dereference the result, so the name must be one that list contains.
std::optional<Check> named(const QList<Check>& checks, const QString& name)
{
    for (const Check& check : checks)
        if (check.nome == name)
            return check;
    return std::nullopt;
}

TEST(EngineSelfTestWords, contentWordsFoldAccentsAndDropShortRuns)
{
    // Case and accents are folded, so "Caffè" and "CAFFE" become one entry. The pieces of "c'è"
    // and the two-letter "ok" are too short to count, while digits count like letters.
    EXPECT_EQ(EngineSelfTests::contentWords(QStringLiteral("Caffè, c'è: dovremmo CAFFE 1234 ok")),
        (QSet<QString> { "caffe", "dovremmo", "1234" }));
    // Unlike contentWords(), tokens() keeps order and accents and only lowers case and strips
    // punctuation, so "cioè" and "cioe" remain two different words.
    EXPECT_EQ(EngineSelfTests::tokens(QStringLiteral("Cioè, ehm... cioe")), (QStringList { "cioè", "ehm", "cioe" }));
}

TEST(EngineSelfTestWords, passesComeFromTheEnvironmentWithTheirFloor)
{
    // Whole numbers below 1 are raised to 1. Text that is not a whole number gives the default of
    // 3, so "2.5" is not cut down to 2.
    const struct {
        const char* value;
        int passes;
    } rows[] = { { "0", 1 }, { "-4", 1 }, { "1", 1 }, { "2", 2 }, { "5", 5 }, { "abc", 3 }, { "2.5", 3 }, { "", 3 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        qputenv("QUENVALE_CLEANUP_SELFTEST_N", row.value);
        EXPECT_EQ(EngineSelfTests::passesFromEnvironment("QUENVALE_CLEANUP_SELFTEST_N"), row.passes);
    }
    // Unsetting it tests the absent variable, which gives the default as an empty one does, and
    // keeps the last row's value from reaching later tests in this process.
    qunsetenv("QUENVALE_CLEANUP_SELFTEST_N");
    EXPECT_EQ(EngineSelfTests::passesFromEnvironment("QUENVALE_CLEANUP_SELFTEST_N"), 3);
    // A majority is strict: 2 of 3 passes, while a tie such as 1 of 2 does not.
    EXPECT_TRUE(EngineSelfTests::majority(2, 3));
    EXPECT_FALSE(EngineSelfTests::majority(1, 2));
}

TEST(CleanupLevelChecks, judgeEachLevelByMajority)
{
    const QString raw = QStringLiteral("allora praticamente volevo dirti che cioè il progetto è tipo quasi finito");
    const QStringList fillers { "allora", "praticamente", "cioè", "tipo" };

    // Two of the three replies equal the raw text, so the stray "x" is outvoted. The times all lie
    // under the 0.2 s limit of the second check.
    auto none = CleanupLevelSelfTest::checks("none", raw, fillers, { raw, raw, "x" }, { 0.01, 0.02, 0.01 });
    ASSERT_EQ(none.size(), 2);
    EXPECT_TRUE(none[0].ok);
    EXPECT_TRUE(none[1].ok);
    // 0.25 s is over the limit, and the expectation text then carries the measured time with three
    // decimals.
    none = CleanupLevelSelfTest::checks("none", raw, fillers, { raw }, { 0.25 });
    EXPECT_FALSE(none[1].ok);
    EXPECT_EQ(none[1].atteso, "risposta immediata (<0,2 s) — misurato 0.250s");

    // Only capitals, a comma and a full stop are added; every word of the raw text is still there,
    // in order, so every check of this level holds.
    const QString light = QStringLiteral("Allora, praticamente volevo dirti che cioè il progetto è tipo quasi finito.");
    for (const Check& check : CleanupLevelSelfTest::checks("light", raw, fillers, { light, light }, { 1, 1 }))
        EXPECT_TRUE(check.ok) << check.nome.toStdString();
    // The reply breaks both rules at once: it loses words such as "progetto" and brings in
    // "riunione". With one pass, that reply alone decides the majority.
    const auto invented = CleanupLevelSelfTest::checks(
        "light", raw, fillers, { QStringLiteral("Volevo dirti che la riunione è finita.") }, { 1 });
    EXPECT_FALSE(named(invented, "«Leggera» non toglie parole")->ok);
    EXPECT_FALSE(named(invented, "«Leggera» non inventa parole")->ok);

    // "cioe" without its accent is not the filler "cioè"; a shortened text is a summary.
    const auto medium = CleanupLevelSelfTest::checks("medium", raw, fillers,
        { QStringLiteral("Volevo dirti che cioe il progetto è tipo quasi finito, allora praticamente.") }, { 1 });
    // The reply still has "tipo", "allora" and "praticamente". The count falls from four fillers
    // to three only because the unaccented "cioe" is not matched.
    EXPECT_TRUE(named(medium, "«Media» toglie almeno un intercalare")->ok);
    // Three of the twelve raw words are left, which is too short for a level that may drop fillers
    // but not content.
    const auto summary
        = CleanupLevelSelfTest::checks("medium", raw, fillers, { QStringLiteral("Progetto quasi finito.") }, { 1 });
    EXPECT_FALSE(named(summary, "«Media» non riassume")->ok);
    EXPECT_EQ(named(summary, "«Media» toglie almeno un intercalare")->atteso,
        "meno occorrenze di [allora, praticamente, cioè, tipo] che nel grezzo");
}

TEST(StyleToneChecks, followEachToneAndCategory)
{
    const QString raw = QStringLiteral("ciao senti sei libero domani");
    // Category changes what a tone means: excited in a personal message wants lower case and
    // hardly any punctuation, and a single exclamation mark is still within that.
    auto list = StyleToneSelfTest::checks(StyleTone::excited, StyleCategory::personal, raw, "ciao! sei libero domani");
    EXPECT_TRUE(named(list, "tutto in minuscolo")->ok);
    EXPECT_TRUE(named(list, "punteggiatura al minimo")->ok);

    // The same tone at work requires an exclamation mark, but four in six words count as shouting,
    // so one check passes and the other fails.
    list = StyleToneSelfTest::checks(StyleTone::excited, StyleCategory::work, raw, "Ciao! Senti! Sei libero! Domani!");
    EXPECT_TRUE(named(list, "punto esclamativo presente")->ok);
    EXPECT_FALSE(named(list, "non urla")->ok);

    // A question mark closes a formal sentence as well as a full stop would; the colon in the next
    // case leaves it open.
    EXPECT_TRUE(
        named(StyleToneSelfTest::checks(StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani?"),
            "frase chiusa dalla punteggiatura")
            ->ok);
    EXPECT_FALSE(
        named(StyleToneSelfTest::checks(StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani:"),
            "frase chiusa dalla punteggiatura")
            ->ok);

    // The words "per", "la" and "riunione" are all absent from the raw text, but only the last is
    // reported: short words are not held against the model.
    list = StyleToneSelfTest::checks(
        StyleTone::formal, StyleCategory::work, raw, "Ciao, sei libero domani per la riunione?");
    const Check invented = *named(list, "nessuna parola inventata");
    EXPECT_FALSE(invented.ok);
    EXPECT_EQ(invented.atteso, "ogni parola dell'output è nel grezzo — trovate: riunione");
    // Returning the raw text unchanged fails the first check of the list, so this line depends on
    // the order in which checks() builds it.
    EXPECT_EQ(StyleToneSelfTest::checks(StyleTone::casual, StyleCategory::work, raw, raw).first().ok, false);
}

// The user's settings file, with values the self-tests change while they run.
QByteArray placeUserSettings()
{
    const QString folder = configDirectory();
    QDir().mkpath(folder);
    // The exact bytes are returned so that callers can compare the file as a whole; a rewrite that
    // kept the values but changed the spacing would also be noticed.
    const QByteArray content = R"({"cleanupLevel": "light", "language": "auto", "styleTone-email": "formal"})";
    QFile file(folder + QStringLiteral("/defaults.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when it goes out of scope on return, before any caller starts
    // the program.
    file.write(content);
    return content;
}

QByteArray userSettings()
{
    // A file that cannot be opened reads as empty, which never equals the content placed before,
    // so a deleted settings file fails the comparison too.
    QFile file(configDirectory() + QStringLiteral("/defaults.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in language model's answers by request: each rule's needles, then its reply, as the request and
// the answer carry them inside JSON strings.
class ModelAnswers {
public:
    void add(const QStringList& needles, const QString& reply)
    {
        // One rule is one line of tab-separated fields with the reply last. JSON escaping turns
        // tabs and line breaks inside a text into backslash sequences, so the multi-line email
        // replies cannot break this layout.
        QStringList fields;
        for (const QString& needle : needles)
            fields.append(inJson(needle));
        fields.append(inJson(reply));
        m_lines.append(fields.join(QLatin1Char('\t')));
    }
    // Written to a file of the test's folder; its path.
    [[nodiscard]] QString write(const QString& name) const
    {
        const QString path = QDir(testHome()).filePath(name);
        writeFile(path, m_lines.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

private:
    static QString inJson(const QString& text)
    {
        // QJsonDocument takes an array or object at the top, so the text is wrapped in an array
        // and the two characters at each end are cut off again. For ab, the six bytes of ["ab"]
        // become the two bytes ab; an empty text leaves nothing.
        const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(2, array.size() - 4));
    }
    QStringList m_lines;
};

// The first line of a prompt that another prompt does not have.
QString lineOnlyIn(const QString& prompt, const QString& other)
{
    // The line must not occur anywhere in the other prompt, not even inside a longer line, because
    // it serves as a needle that has to tell the two apart. It is returned untrimmed, so it still
    // matches the prompt exactly.
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !other.contains(line))
            return line;
    return {};
}

// The user's settings with the embedded cleanup model in place (a file of the catalog's size, which the
// stand-in server never reads), and the stand-in answers at hand.
QProcessEnvironment greenRunEnvironment(const char* variable, const char* passes, const QString& answers)
{
    const QString models = QDir(testHome()).filePath(QStringLiteral("modelli"));
    const auto& model = ModelCatalog::cleanupModel(QStringLiteral("light"));
    QDir().mkpath(models);
    QFile file(models + u'/' + model.fileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Gives the file its expected length without writing any model content.
    EXPECT_TRUE(file.resize(model.expectedSize));
    // Replaces the whole settings file, so values placed by an earlier test do not carry over. The
    // models folder set here is the one that holds the file created above.
    writeFile(configDirectory() + QStringLiteral("/defaults.json"),
        QJsonDocument(QJsonObject { { "cleanupTier", "light" }, { "modelsDir", models } }).toJson());
    // The name of the passes variable is derived from the mode's: QUENVALE_STYLE_SELFTEST becomes
    // QUENVALE_STYLE_SELFTEST_N.
    return modeEnvironment({ { QString::fromLatin1(variable), "1" },
        { QString::fromLatin1(variable).replace(QStringLiteral("SELFTEST"), QStringLiteral("SELFTEST_N")),
            QString::fromLatin1(passes) },
        { "STANDIN_LLAMA_REPLIES", answers } });
}

// A model that does what each level asks: every check is green and the status is 0.
TEST(CleanupLevelSelfTestMode, withAModelThatFollowsEveryLevelTheRunIsGreenAndEndsWithZero)
{
    struct Row {
        const char* language;
        QString raw;
        QString light; // punctuation and capitals only
        QString medium; // the fillers gone too
    };
    // The raw texts serve as needles, so they must match the program's own samples character for
    // character, or no rule would apply to the request. Each medium reply drops fillers, such as
    // "allora", "ehm" and "tipo" in the first row, and leaves the other words in place.
    const Row rows[] = {
        { "it",
            QStringLiteral("ciao kip, allora siamo ancora on per il caffè o? penso che ehm dovremmo uscire prima per "
                           "arrivare in tempo, tipo magari c'è traffico. tu che dici?"),
            QStringLiteral("Ciao Kip, allora siamo ancora on per il caffè o? Penso che ehm dovremmo uscire prima per "
                           "arrivare in tempo, tipo magari c'è traffico. Tu che dici?"),
            QStringLiteral("Ciao Kip, siamo ancora on per il caffè o? Penso che dovremmo uscire prima per arrivare in "
                           "tempo, magari c'è traffico. Tu che dici?") },
        { "en",
            QStringLiteral(
                "hey kip, so are we still on for coffee or? i think uhm we should leave earlier to get there "
                "on time, like maybe there's traffic. what do you say?"),
            QStringLiteral(
                "Hey Kip, so are we still on for coffee or? I think uhm we should leave earlier to get there "
                "on time, like maybe there's traffic. What do you say?"),
            QStringLiteral("Hey Kip, so are we still on for coffee or? I think we should leave earlier to get there on "
                           "time, maybe there's traffic. What do you say?") },
        { "it",
            QStringLiteral("allora praticamente volevo dirti che cioè il progetto è tipo quasi finito e ehm dovremmo "
                           "consegnarlo domani mattina senza altri ritardi"),
            QStringLiteral("Allora, praticamente volevo dirti che cioè il progetto è tipo quasi finito e ehm dovremmo "
                           "consegnarlo domani mattina senza altri ritardi."),
            QStringLiteral("Volevo dirti che il progetto è quasi finito e dovremmo consegnarlo domani mattina senza "
                           "altri ritardi.") },
    };
    ModelAnswers answers;
    UserDefaults& defaults = UserDefaults::standard();
    for (const Row& row : rows) {
        // The rules are built in this process, so the language is set here first to get the prompt
        // in the language of this row.
        writeSetting(defaults, SettingsKeys::language, QString::fromLatin1(row.language));
        const auto prompt = [&](const char* level) {
            return cleanupLevelRules(QString::fromLatin1(level), QStringLiteral("message"), std::nullopt,
                userDataDirectory(UserDefaults::standard()), row.raw,
                { NullStylePackView(), NullDictationLanguageCheck() });
        };
        const QString light = prompt("light");
        const QString medium = prompt("medium");
        // Each rule needs two needles: a line found in only one level's prompt picks the level,
        // and the raw text picks the sample. With the raw text alone, light and medium requests
        // would look the same.
        answers.add({ lineOnlyIn(light, medium), row.raw }, row.light);
        answers.add({ lineOnlyIn(medium, light), row.raw }, row.medium);
    }
    // The loop leaves the last row's language set, so it is removed before the settings for the
    // program's run are written.
    removeSetting(defaults, SettingsKeys::language);
    const ModeRun run = runMode(
        greenRunEnvironment("QUENVALE_CLEANUP_SELFTEST", "2", answers.write(QStringLiteral("cleanup-answers.txt"))));
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("motore di pulizia: embedded ("))) << run.out.toStdString();
    // The total covers all samples and levels, so adding a check or a sample changes this number.
    EXPECT_TRUE(run.out.contains(QStringLiteral("=== RISULTATO: 39/39 controlli verdi ==="))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("✗"))) << run.out.toStdString();
}

TEST(CleanupLevelSelfTestMode, withoutAWorkingEngineTheRedChecksEndWithStatusOneAndTheSettingsStay)
{
    // Placed before the run and compared after it. These settings name no models folder, and the
    // run reports Ollama as its engine instead of the embedded one.
    const QByteArray before = placeUserSettings();
    const QString report = QDir(testHome()).filePath(QStringLiteral("cleanup-report.json"));
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_CLEANUP_SELFTEST", "1" },
        { "QUENVALE_CLEANUP_SELFTEST_N", "1" }, { "QUENVALE_CLEANUP_SELFTEST_OUT", report } }));
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("=== SELF-TEST LIVELLI DI PULIZIA AI ===\nmotore di pulizia: Ollama gemma3:4b\n"));
    EXPECT_TRUE(run.out.contains("passate per livello: 1\n"));
    EXPECT_TRUE(run.out.contains("lingua di dettatura: en → prompt in inglese"));
    // Level "none" must return the dictation as it is, so this check stays green without a working
    // engine, while the light level goes red because its text was not touched.
    EXPECT_TRUE(
        run.out.contains("  ✓ «Nessuna» restituisce ESATTAMENTE il dettato — atteso: output identico al grezzo"));
    EXPECT_TRUE(run.out.contains("  ✗ «Leggera» tocca il testo (punteggiatura e maiuscole)"));
    EXPECT_TRUE(run.out.contains("Come leggere i rossi"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("report JSON: ") + report));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    // Three samples by three levels give nine entries. Index 8 is therefore the last level of the
    // last sample, which the next two lines confirm.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[8].toObject().value("lingua").toString(), "it-filler");
    EXPECT_EQ(entries[8].toObject().value("livello").toString(), "medium");
    EXPECT_EQ(userSettings(), before);
    // No temporary self-test folder may remain in the runtime directory once the program has
    // ended.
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
    // processId() is 0 without a running process, and kill() with 0 would signal the tests' own
    // process group, so a failed start must stop the test here.
    ASSERT_TRUE(process.waitForStarted(-1));
    QString out;
    // Waits for the first sample's raw text to be printed, which shows that the run is under way.
    // The deadline applies to each wait for output and not to the loop as a whole, so a slow but
    // talking program is not cut off.
    while (!out.contains("GREZZO:") && process.waitForReadyRead(int(peerDeadline.count())))
        out += QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_TRUE(out.contains("GREZZO:")) << out.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(int(peerDeadline.count())));
    // A process killed by the signal's default action would be reported as a crash. A normal exit
    // shows that the program caught SIGTERM and ended itself, and its status is 130 for this
    // signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(userSettings(), before);
    // The clean-up has to happen on the interrupted path too, not only after a complete run.
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({ "qv-selftest-*" }, QDir::Dirs).isEmpty());
}

// A model that writes each tone as asked: every check is green and the status is 0.
TEST(StyleToneSelfTestMode, withAModelThatFollowsEveryToneTheRunIsGreenAndEndsWithZero)
{
    struct Row {
        StyleCategory category;
        QString raw;
        QString formal;
        QString casual;
        QString excited;
    };
    // One sample per category, again matching the program's own text. The replies differ as the
    // checks demand: formal ones end in punctuation, casual ones drop the final stop, and excited
    // ones use exclamation marks except in the personal row, which is all lower case. Restored
    // accents, as in "così" for "cosi", do not count as new words because accents are folded.
    const Row rows[] = {
        { StyleCategory::personal,
            QStringLiteral(
                "ciao senti sei libero per pranzo domani facciamo alle dodici se ti va cosi ci vediamo un attimo"),
            QStringLiteral("Ciao, senti, sei libero per pranzo domani? Facciamo alle dodici, se ti va, così ci vediamo "
                           "un attimo."),
            QStringLiteral(
                "Ciao senti, sei libero per pranzo domani? Facciamo alle dodici se ti va, così ci vediamo un "
                "attimo"),
            QStringLiteral("ciao senti sei libero per pranzo domani? facciamo alle dodici se ti va così ci vediamo un "
                           "attimo") },
        { StyleCategory::work,
            QStringLiteral("ciao se hai un attimo dopo parliamo dei risultati del mese che sono andati davvero bene"),
            QStringLiteral(
                "Ciao, se hai un attimo dopo parliamo dei risultati del mese, che sono andati davvero bene."),
            QStringLiteral("Ciao, se hai un attimo dopo parliamo dei risultati del mese che sono andati davvero bene"),
            QStringLiteral(
                "Ciao! Se hai un attimo dopo parliamo dei risultati del mese, che sono andati davvero bene!") },
        { StyleCategory::email,
            QStringLiteral("ciao olin ti scrivo perche è stato un piacere parlare con te oggi a presto per la prossima "
                           "chiacchierata un saluto velia"),
            QStringLiteral("Ciao Olin,\n\nti scrivo perché è stato un piacere parlare con te oggi. A presto per la "
                           "prossima chiacchierata.\n\nUn saluto,\nVelia"),
            QStringLiteral("Ciao Olin,\n\nti scrivo perché è stato un piacere parlare con te oggi, a presto per la "
                           "prossima chiacchierata\n\nUn saluto,\nVelia"),
            QStringLiteral("Ciao Olin!\n\nTi scrivo perché è stato un piacere parlare con te oggi! A presto per la "
                           "prossima chiacchierata!\n\nUn saluto,\nVelia") },
        { StyleCategory::other,
            QStringLiteral("finora sto apprezzando molto la nuova routine di allenamento e sono carico per domani "
                           "soprattutto dopo una notte intera di riposo"),
            QStringLiteral("Finora sto apprezzando molto la nuova routine di allenamento e sono carico per domani, "
                           "soprattutto dopo una notte intera di riposo."),
            QStringLiteral("Finora sto apprezzando molto la nuova routine di allenamento e sono carico per domani "
                           "soprattutto dopo una notte intera di riposo"),
            QStringLiteral("Finora sto apprezzando molto la nuova routine di allenamento! Sono carico per domani, "
                           "soprattutto dopo una notte intera di riposo!") },
    };
    ModelAnswers answers;
    for (const Row& row : rows) {
        const NullStylePackView noPack; // the three tones need no pack
        // The rule text depends on category and tone, so it picks the tone while the raw text
        // picks the sample. It has to appear in the request word for word, line breaks included,
        // which the JSON escaping in add() takes care of.
        answers.add({ stylePromptRule(row.category, StyleTone::formal, noPack), row.raw }, row.formal);
        answers.add({ stylePromptRule(row.category, StyleTone::casual, noPack), row.raw }, row.casual);
        answers.add({ stylePromptRule(row.category, StyleTone::excited, noPack), row.raw }, row.excited);
    }
    const ModeRun run = runMode(
        greenRunEnvironment("QUENVALE_STYLE_SELFTEST", "1", answers.write(QStringLiteral("style-answers.txt"))));
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("motore di pulizia: embedded ("))) << run.out.toStdString();
    // The number of checks is not fixed here, unlike in the cleanup run: a single red mark
    // anywhere in the output is enough to fail.
    EXPECT_FALSE(run.out.contains(QStringLiteral("✗"))) << run.out.toStdString();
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
    // The bracket counts the passes that met the check: none of the one pass asked for.
    EXPECT_TRUE(run.out.contains("  ✗ [0/1] la pulizia non è stata rifiutata"));
    // The program is given a bare file name and must print the full path, which matches only if it
    // resolves the name against the same folder as this process.
    EXPECT_TRUE(run.out.contains(QStringLiteral("report JSON: ") + QDir::current().absoluteFilePath("style.json")));
    QFile::remove(QStringLiteral("style.json"));
    EXPECT_EQ(userSettings(), before);
}

} // namespace
