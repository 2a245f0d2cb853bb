/*
 * Runs two self-tests of the dictation cleaner on the engines the caller supplies: one compares
 * the cleanup levels, the other the writing tones of each category. A run returns at once unless
 * its variable is "1"; otherwise it builds a Session, which has to come before the settings are
 * opened, because it redirects them to a private copy. It then writes the setting under test,
 * cleans each sample several times and judges the outputs by rules, not by fixed texts, mostly by
 * majority over the passes. First outputs are also compared pairwise, since different settings
 * should give different texts. The process ends with status 0 only when everything is green.
 */
#include "devmodes/EngineSelfTests.h"
#include "platform/AtomicFile.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "devmodes/ModeSupport.h"
#include "engines/EngineEnvironment.h"
#include "engines/CatalogModelLookup.h"
#include "engines/Cleaner.h"
#include "engines/LlamaServer.h"
#include "core/DictationLanguageCheck.h"
#include "personalization/StyleFormatting.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "textproc/EmailLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <csignal>
#include <future>
#include <limits>
#include <memory>

namespace EngineSelfTests {

// Gives the set of words longer than three characters, lower-cased and without accents, so order
// and repeats are lost. "Perché è tipo" gives perche and tipo. Comparing two such sets therefore
// overlooks changes of case, accents, punctuation and short words.
QSet<QString> contentWords(const QString& text)
{
    QSet<QString> words;
    const QString lower = text.toLower();
    qsizetype start = -1;
    // Closes the open word at the given end, which is exclusive. The start is cleared even when
    // the word is too short to keep, or the next word would be glued to it.
    const auto take = [&](qsizetype end) {
        if (start >= 0 && end - start > 3) {
            QString folded;
            // Canonical decomposition splits "é" into "e" and a combining accent, and dropping the
            // non-spacing marks leaves the bare letter. Length is measured before this step, on
            // the text as it came.
            for (const QChar c : lower.mid(start, end - start).normalized(QString::NormalizationForm_D))
                if (c.category() != QChar::Mark_NonSpacing)
                    folded.append(c);
            words.insert(folded);
        }
        start = -1;
    };
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (lower[i].isLetterOrNumber()) {
            if (start < 0)
                start = i;
        } else {
            take(i);
        }
    }
    // A word that reaches the end of the text has no separator after it to close it.
    take(lower.size());
    return words;
}

// Keeps what contentWords throws away, namely short words, repeats, order and accents, because
// fillers have to be counted: "Ehm, cioè ehm" gives ehm, cioè, ehm.
QStringList tokens(const QString& text)
{
    QStringList pieces;
    QString current;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

// Gives at least 1, which the runs rely on when they take the first output. Unset or non-numeric
// text gives the default 3, so "2.5" gives 3, while "0" and "-4" give 1 and "5" gives 5.
int passesFromEnvironment(const char* name)
{
    const QString text = qEnvironmentVariable(name);
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return 3;
    // Digits alone can still overflow 64 bits; such a number falls back to 3. One that fits 64
    // bits but not an int is capped at the largest int before the cast.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return 3;
    return value <= 1 ? 1 : int(std::min<qlonglong>(value, std::numeric_limits<int>::max()));
}

// A strict majority, so a tie fails: 2 of 3 holds, 2 of 4 does not, and 0 of 0 does not either.
bool majority(int k, int n)
{
    return 2 * k > n;
}

namespace {

// Written by the signal handler and polled by the Session; volatile sig_atomic_t is the type a
// handler may portably write.
volatile std::sig_atomic_t interruption = 0;

// Does nothing but set the flag, because stopping the server and deleting files are not allowed
// inside a signal handler. That work is left to the thread that polls.
extern "C" void noteInterruption(int)
{
    interruption = 1;
}

QString mark(bool ok)
{
    return ok ? QStringLiteral("✓") : QStringLiteral("✗");
}

// Counts what a reader sees as characters: a letter followed by a combining accent is one, not
// two. The finder gives -1 past the end, so empty text counts 0.
qsizetype visibleLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// An empty part is a subset of everything, so an output without content words passes a "no
// invented words" check.
bool isSubset(const QSet<QString>& part, const QSet<QString>& whole)
{
    return std::all_of(part.begin(), part.end(), [&](const QString& word) { return whole.contains(word); });
}

// Names the embedded model file when there is one, else the Ollama model from the settings. It
// does not ask whether Ollama is answering.
QString engineLabel(const ModelCatalogLookup& models, const UserDefaults& defaults)
{
    if (const auto model = cleanupModelURL(defaults, models))
        return QStringLiteral("embedded (") + QFileInfo(*model).fileName() + QLatin1Char(')');
    return QStringLiteral("Ollama ") + readSetting(defaults, SettingsKeys::cleanupModel);
}

void print(const QString& line = QString())
{
    DevModes::printOutput(line);
}

// The run's private world: a copy of the user's settings in a folder of its own, the real engines,
// and signal handlers that only note the interruption.
class Session final {
public:
    // The order of steps matters: folder, copy of the settings, redirection to the copy, and only
    // then the engines. What the run writes afterwards goes to the copy and leaves the user's own
    // file alone.
    explicit Session(const EngineSelfTests::EnvironmentMaker& engines)
    {
        m_folder = DevModes::makePrivateFolder(QStringLiteral("qv-selftest-"));
        if (m_folder.isEmpty()) {
            DevModes::printError(QStringLiteral("self-test: nessuna cartella privata per le impostazioni"));
            // Does not go through end(): the folder name is empty here, and a QDir with an empty
            // path means the working directory, which end() would delete.
            DevModes::endProcess(1);
        }
        const QString copy = QDir(m_folder).filePath(QStringLiteral("defaults.json"));
        const QString own = configDirectory() + QStringLiteral("/defaults.json");
        FileError copyError;
        // A user without a settings file is no error: the run then starts from a copy that does
        // not exist yet. An existing file that cannot be copied ends the run.
        if (QFile::exists(own) && !copyFileAtomically(own, copy, copyError)) {
            DevModes::printError(QStringLiteral("self-test: impostazioni non copiate da ") + own);
            end(1);
        }
        // Refused when the settings are already open. Going on would write the test's levels and
        // tones into the user's own settings.
        if (!UserDefaults::useStandardFile(copy)) {
            DevModes::printError(QStringLiteral("self-test: impostazioni già aperte, non le isolo"));
            end(1);
        }
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps referring to argc and argv for its whole life, hence the
            // statics. The object is made only when the caller has none.
            static int argc = 1;
            static char name[] = "quenvale";
            static char* argv[] = { name, nullptr };
            m_application = std::make_unique<QCoreApplication>(argc, argv);
        }
        // SIGPIPE is in the list because a reader that closes the output early, as with a pipe
        // into head, would otherwise kill the process before the private folder is removed.
        for (const int signal : { SIGINT, SIGTERM, SIGPIPE })
            std::signal(signal, noteInterruption);
        // Comes last, so that settings opened while the engines are being made are already the
        // private copy.
        m_engines = engines();
    }

    // The cleaner's call, on a thread of its own so an interruption is noticed while it waits.
    QString clean(const QString& raw, CleanupContext context, std::optional<StyleCategory> category)
    {
        // The lambda holds copies of its arguments and of the shared pointer, so the thread owns
        // what it reads. The async policy is needed: a deferred call would never report ready, and
        // the loop below would not end.
        auto call = std::async(
            std::launch::async, [=, engines = m_engines] { return Cleaner::clean(*engines, raw, context, category); });
        // Looks at the flag about every 50 ms. Since end() does not return, the future's
        // destructor, which would block until the call is over, is not reached on that path.
        while (call.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            endIfInterrupted();
        // The signal may have come during the last wait, together with the result; that output
        // must not be counted as a normal pass.
        endIfInterrupted();
        return call.get();
    }

    void endIfInterrupted()
    {
        // 130 is the shell's usual status for a run stopped by Ctrl+C, 128 plus signal 2. It is
        // used here for all three signals.
        if (interruption)
            end(130);
    }

    // The way out once the private folder exists. It does not return, so destructors of the run's
    // locals cannot be relied on, and what needs undoing has to be undone here. The constructor
    // calls it too, before the engines are set, so it must not touch them.
    [[noreturn]] void end(int status)
    {
        LlamaServer::stop();
        QDir(m_folder).removeRecursively();
        DevModes::endProcess(status, 200);
    }

    // The account's style pack, which the run's prompts and tones read, and the language check of its prompts.
    [[nodiscard]] const StylePackView& stylePack() const { return m_engines->stylePack(); }
    [[nodiscard]] const DictationLanguageCheck& languageCheck() const { return m_engines->languageCheck(); }

private:
    // Null until the last step of the constructor. Shared, so that a cleaning thread keeps the
    // environment alive by its own copy.
    std::shared_ptr<const EngineEnvironment> m_engines;
    QString m_folder;
    // Stays null when an application object already existed.
    std::unique_ptr<QCoreApplication> m_application;
};

// An unset or empty variable means that no report is wanted. The absolute flag changes only how
// the path is printed, not where the file goes.
void writeReport(const char* variable, const QJsonArray& report, bool absolute)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    (void)writeFileAtomically(path, QJsonDocument(report).toJson(QJsonDocument::Indented));
    print(QStringLiteral("report JSON: ") + (absolute ? QFileInfo(path).absoluteFilePath() : path));
}

QString header(const QString& label)
{
    return QStringLiteral("── ") + label.toUpper() + QLatin1Char(' ') + QString(25, QChar(0x2500));
}

// The lines of the pairs whose first outputs must differ.
void pairLines(const QList<std::pair<QString, QString>>& pairs, const QHash<QString, QString>& firstOutputs, int& green,
    int& total)
{
    // Adds one to the total for each pair, so three settings compared with each other add three.
    // Only the first pass of each is looked at; there is no majority here.
    for (const auto& [a, b] : pairs) {
        const bool hasA = firstOutputs.contains(a);
        const bool hasB = firstOutputs.contains(b);
        // Equal texts are red, and so is a pair with both names missing. One missing name counts
        // as a difference.
        const bool ok = hasA != hasB || (hasA && hasB && firstOutputs.value(a) != firstOutputs.value(b));
        print(QStringLiteral("  ") + mark(ok) + QStringLiteral(" differenza ") + a + QStringLiteral(" ≠ ") + b
            + QStringLiteral(" — atteso: testi diversi"));
        ++total;
        green += ok ? 1 : 0;
    }
    print();
}

} // namespace
} // namespace EngineSelfTests

using namespace EngineSelfTests;

namespace CleanupLevelSelfTest {

// Judges all passes of one sample at one level together. A level other than "none" and "light" is
// held to the rules for medium.
QList<Check> checks(const QString& level, const QString& raw, const QStringList& fillers, const QStringList& outputs,
    const QList<double>& seconds)
{
    const int n = int(outputs.size());
    // True when more than half of the outputs satisfy the test: with three passes, two are enough.
    const auto most = [&](const std::function<bool(const QString&)>& holds) {
        return majority(int(std::count_if(outputs.begin(), outputs.end(), holds)), n);
    };
    const QSet<QString> rawWords = contentWords(raw);
    // Counts repeats too. Tokens are lower-case single words, so the fillers must be written that
    // way to match.
    const auto fillerCount = [&](const QString& text) {
        const QStringList pieces = tokens(text);
        return std::count_if(pieces.begin(), pieces.end(), [&](const QString& t) { return fillers.contains(t); });
    };
    if (level == QLatin1String("none")) {
        QStringList measured;
        for (const double s : seconds)
            measured.append(QString::asprintf("%.3fs", s));
        // The text check goes by majority, but the time check needs every pass: 0.001, 0.001 and
        // 0.35 seconds is red, because a single slow answer already hints at a call to the model.
        return {
            { QStringLiteral("«Nessuna» restituisce ESATTAMENTE il dettato"),
                QStringLiteral("output identico al grezzo, errori inclusi"),
                most([&](const QString& o) { return o == raw; }) },
            { QStringLiteral("«Nessuna» non passa dal modello"),
                QStringLiteral("risposta immediata (<0,2 s) — misurato ") + measured.join(QLatin1Char(' ')),
                std::all_of(seconds.begin(), seconds.end(), [](double s) { return s < 0.2; }) },
        };
    }
    if (level == QLatin1String("light")) {
        // An output that meets both word checks has exactly the raw text's content words. What may
        // still differ is case, accents, punctuation, repeats, order and words of up to three
        // characters.
        return {
            { QStringLiteral("«Leggera» tocca il testo (punteggiatura e maiuscole)"),
                QStringLiteral("output diverso dal grezzo"), most([&](const QString& o) { return o != raw; }) },
            { QStringLiteral("«Leggera» non toglie parole"),
                QStringLiteral("ogni parola-contenuto del grezzo è ancora nell'output"),
                most([&](const QString& o) { return isSubset(rawWords, contentWords(o)); }) },
            { QStringLiteral("«Leggera» non inventa parole"),
                QStringLiteral("nessuna parola-contenuto fuori dal grezzo"),
                most([&](const QString& o) { return isSubset(contentWords(o), rawWords); }) },
            { QStringLiteral("«Leggera» mette la maiuscola iniziale"), QStringLiteral("prima lettera maiuscola"),
                most([](const QString& o) {
                    // Skips quotes, digits and spaces before the first letter; an output without
                    // letters fails.
                    const auto letter = std::find_if(o.begin(), o.end(), [](QChar c) { return c.isLetter(); });
                    return letter != o.end() && letter->isUpper();
                }) },
        };
    }
    // Words may be dropped here but not added. The length check multiplies instead of dividing, so
    // nothing is rounded: a raw text of 150 visible characters needs 100, as 3 × 100 = 2 × 150.
    // For the first sample the raw filler count is 3, so an output that keeps one or two still
    // passes.
    return {
        { QStringLiteral("«Media» tocca il testo"), QStringLiteral("output diverso dal grezzo"),
            most([&](const QString& o) { return o != raw; }) },
        { QStringLiteral("«Media» toglie almeno un intercalare"),
            QStringLiteral("meno occorrenze di [") + fillers.join(QStringLiteral(", "))
                + QStringLiteral("] che nel grezzo"),
            most([&](const QString& o) { return fillerCount(o) < fillerCount(raw); }) },
        { QStringLiteral("«Media» non inventa parole"),
            QStringLiteral("nessuna parola-contenuto fuori dal grezzo (guardrail verbatim)"),
            most([&](const QString& o) { return isSubset(contentWords(o), rawWords); }) },
        { QStringLiteral("«Media» non riassume"), QStringLiteral("almeno i 2/3 dei caratteri del grezzo"),
            most([&](const QString& o) { return 3 * visibleLength(o) >= 2 * visibleLength(raw); }) },
    };
}

namespace {
struct Sample {
    // A label as well as a language: the run takes what starts with "en" as English and the rest
    // as Italian, so "it-filler" is dictated in Italian.
    QString lingua;
    QString grezzo;
    // Lower-case single words that occur in the raw text. If none did, the raw count would be 0
    // and medium's "fewer fillers" check could not turn green.
    QStringList filler;
};

QList<Sample> samples()
{
    return {
        { QStringLiteral("it"),
            QStringLiteral("ciao kip, allora siamo ancora on per il caffè o? penso che ehm dovremmo uscire prima per "
                           "arrivare in tempo, tipo magari c'è traffico. tu che dici?"),
            { QStringLiteral("allora"), QStringLiteral("ehm"), QStringLiteral("tipo") } },
        { QStringLiteral("en"),
            QStringLiteral(
                "hey kip, so are we still on for coffee or? i think uhm we should leave earlier to get there "
                "on time, like maybe there's traffic. what do you say?"),
            { QStringLiteral("uhm"), QStringLiteral("like") } },
        { QStringLiteral("it-filler"),
            QStringLiteral("allora praticamente volevo dirti che cioè il progetto è tipo quasi finito e ehm dovremmo "
                           "consegnarlo domani mattina senza altri ritardi"),
            { QStringLiteral("allora"), QStringLiteral("praticamente"), QStringLiteral("cioè"), QStringLiteral("tipo"),
                QStringLiteral("ehm") } },
    };
}

// Both numbers grow together, a green check raising both and a red one only the total, so the run
// has passed when they are equal.
struct Tally {
    int green = 0;
    int total = 0;
};

// The passes of one sample at one level, printed with their checks, which the tally counts; gives the
// report's entry.
QJsonObject levelReport(Session& session, const Sample& sample, const QString& level, int passes,
    QHash<QString, QString>& firstOutputs, Tally& tally)
{
    // The two lists run in parallel: entry i of each belongs to pass i.
    QStringList outputs;
    QList<double> seconds;
    for (int pass = 0; pass < passes; ++pass) {
        // Times the whole call, including the start of its thread. The wait inside clean returns
        // as soon as the result is ready, so its 50 ms step does not round the time up, and the
        // 0.2 second limit stays meaningful.
        QElapsedTimer timer;
        timer.start();
        outputs.append(session.clean(sample.grezzo, CleanupContext::message, std::nullopt));
        seconds.append(double(timer.nsecsElapsed()) / 1e9);
    }
    // There is at least one pass, so a first output exists. It alone stands for this level in the
    // pair comparison.
    firstOutputs.insert(level, outputs.first());
    QStringList times;
    for (const double s : seconds)
        times.append(QString::asprintf("%.2fs", s));
    print(
        QLatin1Char('[') + level.toUpper() + QStringLiteral("]  (") + times.join(QLatin1Char(' ')) + QLatin1Char(')'));
    for (int pass = 0; pass < passes; ++pass)
        print(QStringLiteral("  RICEVUTO %1: %2").arg(pass + 1).arg(outputs[pass]));
    const QList<Check> verdicts = checks(level, sample.grezzo, sample.filler, outputs, seconds);
    QJsonArray checkList;
    for (const Check& check : verdicts) {
        print(QStringLiteral("  ") + mark(check.ok) + QLatin1Char(' ') + check.nome + QStringLiteral(" — atteso: ")
            + check.atteso);
        // A check counts once per sample and level, however many passes it was judged on.
        ++tally.total;
        tally.green += check.ok ? 1 : 0;
        checkList.append(QJsonObject { { "nome", check.nome }, { "atteso", check.atteso }, { "ok", check.ok } });
    }
    print();
    QJsonArray secondsList;
    for (const double s : seconds)
        secondsList.append(s);
    return QJsonObject { { "lingua", sample.lingua }, { "livello", level }, { "grezzo", sample.grezzo },
        { "ricevuti", QJsonArray::fromStringList(outputs) }, { "secondi", secondsList }, { "checks", checkList } };
}

// The literals hold accents, quotes and arrows as UTF-8, hence the explicit conversion when
// printing.
void printHowToReadReds()
{
    for (const char* line : { "", "Come leggere i rossi (log del programma, ultime righe):",
             " • «guardrail verbatim: parola inventata …» → il modello ha cambiato",
             "   una parola, la pulizia è stata rifiutata e l'utente ha ricevuto il",
             "   grezzo: il livello non c'entra, è la rete di sicurezza.",
             " • «anche il secondo tentativo è stato rifiutato» senza riga di",
             "   parola inventata → il modello ha restituito il testo tale e quale.",
             " • nessuna delle due → il modello ha obbedito ma non abbastanza: è il",
             "   prompt di quel livello a non ottenere ciò che la card promette." })
        print(QString::fromUtf8(line));
}
} // namespace

// Either returns at once, when the variable is not "1", or does not return at all, because the
// Session ends the process.
void run(const EngineSelfTests::EnvironmentMaker& engines, const EngineSelfTests::StoreOpener& openDefaults)
{
    if (qEnvironmentVariable("QUENVALE_CLEANUP_SELFTEST") != QLatin1String("1"))
        return;
    // Has to stand before openDefaults, so that the store opened next is the private copy.
    Session session(engines);
    UserDefaults& defaults = openDefaults();
    const auto& check = session.languageCheck();
    const QStringList levels { QStringLiteral("none"), QStringLiteral("light"), QStringLiteral("medium") };

    print(QStringLiteral("=== SELF-TEST LIVELLI DI PULIZIA AI ==="));
    const CatalogModelLookup models;
    print(QStringLiteral("motore di pulizia: ") + engineLabel(models, defaults));
    // Only a warning: without an embedded model the run still goes on, in case Ollama answers.
    if (!cleanupModelURL(defaults, models)) {
        print(QStringLiteral("ATTENZIONE: nessun modello embedded scaricato (cleanupTier = %1).")
                  .arg(readSetting(defaults, SettingsKeys::cleanupTier)));
        print(QStringLiteral("Senza Ollama in ascolto tutti i livelli restituiscono il grezzo e il test è rosso."));
    }
    const int n = passesFromEnvironment("QUENVALE_CLEANUP_SELFTEST_N");
    print(QStringLiteral("passate per livello: ") + QString::number(n));
    print();

    // With the three samples the total is 39: each has 2 checks for none, 4 for light, 4 for
    // medium and 3 pairs.
    Tally tally;
    QJsonArray report;
    for (const Sample& sample : samples()) {
        const QString language
            = sample.lingua.startsWith(QLatin1String("en")) ? QStringLiteral("en") : QStringLiteral("it");
        writeSetting(defaults, SettingsKeys::language, language);
        print(header(sample.lingua));
        print(QStringLiteral("lingua di dettatura: %1 → prompt in %2")
                  .arg(language,
                      isEnglishDictation(language, sample.grezzo, check) ? QStringLiteral("inglese")
                                                                         : QStringLiteral("italiano")));
        print(QStringLiteral("GREZZO: ") + sample.grezzo);
        print();
        // Fresh for every sample, so the pairs compare levels on the same text.
        QHash<QString, QString> firstOutputs;
        for (const QString& level : levels) {
            // The call to the cleaner takes no level, so the setting has to be written before the
            // passes of that level begin.
            writeSetting(defaults, SettingsKeys::cleanupLevel, level);
            report.append(levelReport(session, sample, level, n, firstOutputs, tally));
        }
        pairLines({ { levels[0], levels[1] }, { levels[0], levels[2] }, { levels[1], levels[2] } }, firstOutputs,
            tally.green, tally.total);
    }
    print(QStringLiteral("=== RISULTATO: %1/%2 controlli verdi ===").arg(tally.green).arg(tally.total));
    if (tally.green < tally.total)
        printHowToReadReds();
    writeReport("QUENVALE_CLEANUP_SELFTEST_OUT", report, false);
    session.end(tally.green == tally.total ? 0 : 1);
}

} // namespace CleanupLevelSelfTest

namespace StyleToneSelfTest {

namespace {
// The category matters only for the excited tone. In personal messages its checks want lower case
// and little punctuation, elsewhere an exclamation mark, and the label follows that split.
QString toneLabel(StyleTone tone, StyleCategory category)
{
    switch (tone) {
    case StyleTone::formal:
        return QStringLiteral("FORMALE");
    case StyleTone::casual:
        return QStringLiteral("INFORMALE");
    case StyleTone::excited:
        return category == StyleCategory::personal ? QStringLiteral("MOLTO INFORMALE") : QStringLiteral("ENTUSIASTA");
    case StyleTone::imported:
        return QStringLiteral("PACCHETTO");
    }
    return {};
}
} // namespace

// Judges a single output; the run adds up the results over the passes by check name. Names must
// therefore be unique within a list and the same from pass to pass.
QList<Check> checks(StyleTone tone, StyleCategory category, const QString& raw, const QString& output)
{
    const QString trimmed = output.trimmed();
    // The index refers to the trimmed text, so both cuts are made on that and not on the output.
    // With a closing at 40, the body is the first 40 characters and the closing is the rest;
    // without one, the whole text is the body.
    const std::optional<qsizetype> closingStart = EmailLayout::closingStart(trimmed);
    const QString body = closingStart ? trimmed.left(*closingStart).trimmed() : trimmed;
    const std::optional<QString> closing
        = closingStart ? std::optional(trimmed.mid(*closingStart).trimmed()) : std::nullopt;
    const auto letter = std::find_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isLetter(); });
    const std::optional<QChar> firstLetter = letter != trimmed.end() ? std::optional(*letter) : std::nullopt;
    // A sign-off normally has no final mark, so for formal and excited the mark is taken from the
    // body before it. The casual tone is judged at the very end of the text, which is the closing
    // when there is one.
    const QString markSource = tone == StyleTone::casual && closing ? *closing : body;
    const QString markText = markSource.trimmed();
    const std::optional<QChar> lastMark = markText.isEmpty() ? std::nullopt : std::optional(markText.back());

    QList<Check> list;
    list.append({ QStringLiteral("la pulizia non è stata rifiutata"),
        QStringLiteral("output diverso dal grezzo (se uguale: guardrail verbatim → sostituzione del modello)"),
        output != raw });
    const QSet<QString> rawWords = contentWords(raw);
    QStringList invented;
    for (const QString& word : contentWords(output))
        if (!rawWords.contains(word))
            invented.append(word);
    // A QSet has no fixed order, so sorting keeps the printed words the same from run to run.
    std::sort(invented.begin(), invented.end());
    list.append({ QStringLiteral("nessuna parola inventata"),
        QStringLiteral("ogni parola dell'output è nel grezzo")
            + (invented.isEmpty() ? QString() : QStringLiteral(" — trovate: ") + invented.join(QStringLiteral(", "))),
        invented.isEmpty() });
    // Present only for outputs with a closing, so the length of the list varies between passes.
    if (closing) {
        QString shown = *closing;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        list.append({ QStringLiteral("la firma resta intatta"),
            QStringLiteral("il congedo non finisce con ! o . aggiunto — ricevuto: \"") + shown + QLatin1Char('"'),
            !closing->endsWith(QLatin1Char('!')) && !closing->endsWith(QLatin1Char('.')) });
    }
    const bool capital = firstLetter && firstLetter->isUpper();
    // A text with no last character passes this, while the formal check below needs a mark to be
    // there.
    const bool noFullStop = !lastMark || *lastMark != QLatin1Char('.');
    switch (tone) {
    case StyleTone::formal:
        list.append({ QStringLiteral("inizia con la maiuscola"), QStringLiteral("prima lettera maiuscola"), capital });
        list.append({ QStringLiteral("frase chiusa dalla punteggiatura"), QStringLiteral("finisce con . ? o !"),
            lastMark && QStringLiteral(".?!").contains(*lastMark) });
        break;
    case StyleTone::casual:
        list.append({ QStringLiteral("inizia con la maiuscola"), QStringLiteral("prima lettera maiuscola"), capital });
        list.append(
            { QStringLiteral("punteggiatura alleggerita"), QStringLiteral("non finisce con il punto"), noFullStop });
        break;
    case StyleTone::excited:
        if (category == StyleCategory::personal) {
            list.append({ QStringLiteral("tutto in minuscolo"), QStringLiteral("prima lettera minuscola"),
                firstLetter && firstLetter->isLower() });
            list.append(
                { QStringLiteral("punteggiatura al minimo"), QStringLiteral("non finisce con il punto"), noFullStop });
        } else {
            // Both checks look at the body alone, so a mark in the closing does not count. One to
            // three pass both, none fails the first and four fail the second.
            list.append({ QStringLiteral("punto esclamativo presente"), QStringLiteral("l'output contiene almeno un !"),
                body.contains(QLatin1Char('!')) });
            list.append({ QStringLiteral("non urla"), QStringLiteral("al massimo 3 punti esclamativi"),
                body.count(QLatin1Char('!')) <= 3 });
        }
        break;
    // Adds no check of its own; the common ones above still apply. The run does not try this tone.
    case StyleTone::imported:
        break;
    }
    return list;
}

void run(const EngineSelfTests::EnvironmentMaker& engines, const EngineSelfTests::StoreOpener& openDefaults)
{
    if (qEnvironmentVariable("QUENVALE_STYLE_SELFTEST") != QLatin1String("1"))
        return;
    Session session(engines);
    UserDefaults& defaults = openDefaults();
    // Held at medium for the whole run, so that between the outputs of one sample only the tone
    // setting changes.
    writeSetting(defaults, SettingsKeys::cleanupLevel, QStringLiteral("medium"));
    print(QStringLiteral("=== SELF-TEST LIVELLI DI SCRITTURA ==="));
    print(QStringLiteral("motore di pulizia: ") + engineLabel(CatalogModelLookup(), defaults));
    print(QStringLiteral("livello pulizia: medium"));
    print();
    const int n = passesFromEnvironment("QUENVALE_STYLE_SELFTEST_N");
    print(QStringLiteral("passate per combinazione: ") + QString::number(n));
    print();

    struct Case {
        StyleCategory category;
        CleanupContext context;
        QString raw;
    };
    // The texts come without capitals or punctuation, which the tones have to supply. Spellings
    // such as "perche" and "cosi" lack their accents too; since contentWords strips accents, a
    // corrected "perché" is not taken for an invented word.
    const QList<Case> cases {
        { StyleCategory::personal, CleanupContext::message,
            QStringLiteral(
                "ciao senti sei libero per pranzo domani facciamo alle dodici se ti va cosi ci vediamo un attimo") },
        { StyleCategory::work, CleanupContext::message,
            QStringLiteral("ciao se hai un attimo dopo parliamo dei risultati del mese che sono andati davvero bene") },
        { StyleCategory::email, CleanupContext::message,
            QStringLiteral("ciao olin ti scrivo perche è stato un piacere parlare con te oggi a presto per la prossima "
                           "chiacchierata un saluto velia") },
        { StyleCategory::other, CleanupContext::standard,
            QStringLiteral("finora sto apprezzando molto la nuova routine di allenamento e sono carico per domani "
                           "soprattutto dopo una notte intera di riposo") },
    };
    const QList<StyleTone> tones { StyleTone::formal, StyleTone::casual, StyleTone::excited };
    int green = 0;
    int total = 0;
    QJsonArray report;
    for (const Case& sample : cases) {
        print(header(rawValue(sample.category)));
        print(QStringLiteral("GREZZO: ") + sample.raw);
        print();
        QHash<QString, QString> firstOutputs;
        for (const StyleTone tone : tones) {
            // Written before the passes, because clean is given the category but not the tone.
            setStyleTone(defaults, sample.category, tone);
            QStringList outputs;
            // Tallies by check name: the signature check shows only for outputs with a closing.
            QStringList names;
            QHash<QString, QString> expected;
            QHash<QString, int> greenPasses;
            for (int pass = 0; pass < n; ++pass) {
                QString output = session.clean(sample.raw, sample.context, sample.category);
                // Emails are laid out and then formatted in the resolved tone before they are
                // judged, in that order, so the closing and punctuation checks see the arranged
                // message and not the cleaner's plain answer.
                if (sample.category == StyleCategory::email)
                    output = StyleFormatting::format(EmailLayout::layout(output), StyleCategory::email,
                        resolveStyleTone(storedStyleTone(StyleCategory::email, defaults), session.stylePack()));
                outputs.append(output);
                for (const Check& check : checks(tone, sample.category, sample.raw, output)) {
                    // Keeps the names in order of first appearance, for printing. The expected
                    // text is also the one from that first pass, so invented words it lists are
                    // that pass's words.
                    if (!names.contains(check.nome)) {
                        names.append(check.nome);
                        expected.insert(check.nome, check.atteso);
                    }
                    greenPasses[check.nome] += check.ok ? 1 : 0;
                }
            }
            firstOutputs.insert(rawValue(tone), outputs.first());
            print(QLatin1Char('[') + toneLabel(tone, sample.category) + QLatin1Char(']'));
            // Line breaks are shown as a sign so that each output stays on one line. The
            // replacement works on a copy, since the report needs the text unchanged.
            for (int pass = 0; pass < n; ++pass)
                print(QStringLiteral("  RICEVUTO %1: %2")
                          .arg(pass + 1)
                          .arg(QString(outputs[pass]).replace(QLatin1Char('\n'), QStringLiteral("⏎ "))));
            QJsonArray checkList;
            for (const QString& name : names) {
                // Measured against all n passes: with three, a closing found intact in two gives 2
                // of 3 and is green, in only one gives 1 of 3 and is red.
                const int k = greenPasses.value(name);
                // A check a pass did not have counts as not green for that pass.
                const bool ok = majority(k, n);
                print(QStringLiteral("  %1 [%2/%3] %4 — atteso: %5")
                          .arg(mark(ok))
                          .arg(k)
                          .arg(n)
                          .arg(name, expected.value(name)));
                // The total is not fixed from run to run, because the signature line exists only
                // if some pass produced a closing.
                ++total;
                green += ok ? 1 : 0;
                checkList.append(QJsonObject { { "nome", name }, { "atteso", expected.value(name) },
                    { "passate_ok", k }, { "passate_totali", n } });
            }
            print();
            report.append(QJsonObject { { "categoria", rawValue(sample.category) }, { "livello", rawValue(tone) },
                { "grezzo", sample.raw }, { "ricevuti", QJsonArray::fromStringList(outputs) },
                { "checks", checkList } });
        }
        // These words must equal what rawValue gives for the three tones, the keys used above; a
        // pair with both keys missing would be red.
        pairLines({ { QStringLiteral("formal"), QStringLiteral("casual") },
                      { QStringLiteral("formal"), QStringLiteral("excited") },
                      { QStringLiteral("casual"), QStringLiteral("excited") } },
            firstOutputs, green, total);
    }
    print(QStringLiteral("=== RISULTATO: %1/%2 controlli verdi ===").arg(green).arg(total));
    writeReport("QUENVALE_STYLE_SELFTEST_OUT", report, true);
    // Removes the private copy of the settings, and with it the tones and level written during the
    // run.
    session.end(green == total ? 0 : 1);
}

} // namespace StyleToneSelfTest
