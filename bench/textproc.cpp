// The whole transform chain of one dictation: a 200-word transcript against 2,000 dictionary terms and 200 snippets.
#include "textproc/EmailLayout.h"
#include "textproc/HomophoneResolver.h"
#include "textproc/LearnedCorrections.h"
#include "textproc/SnippetExpander.h"
#include "textproc/TextCorrector.h"
#include "textproc/VoiceCommands.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <random>

namespace {

// Feeds made-up dictations, dictionaries and snippets to the text transforms: first the whole
// chain, then single steps, then long repetitive inputs. Each case builds its data before its loop
// and only reads it inside, so every pass does the same work. Fixture serves the cases on ordinary
// text and lends its word predicate to the near-miss ones, which take their words and terms from
// NearMisses. Where a case runs at several lengths, the growth from one to the next matters more
// than either figure.
const QStringList kWords { "domani", "mattina", "vado", "in", "ufficio", "presto", "perché", "devo", "finire", "la",
    "relazione", "per", "il", "cliente", "e", "poi", "chiamo", "Paolo", "sul", "cloud", "kubernetis", "deploy",
    "server", "virgola", "punto", "anzi", "martedì", "firma", "open", "ai", "milanno", "ciao", "grazie", "progetto",
    "riunione", "settimana" };

// The transcript, the vocabulary and the rules for one dictation. autoTerms is left empty, so the
// correction cases run without automatic terms.
struct Fixture {
    QString transcript;
    QStringList dictionary;
    QSet<QString> autoTerms;
    SnippetExpander::Snippets snippets;
    LearnedCorrections::Rules rules;
    QHash<QString, QString> recognitionCorrections;
    TextCorrector::WordPredicate isValidWord;

    Fixture()
    {
        // The fixed seed gives every Fixture the same transcript and dictionary within one build,
        // so cases can be compared. The draws share this generator: an added or moved draw changes
        // all that follow it.
        std::mt19937 rng(42);
        // The upper bound is inclusive, hence size minus one.
        std::uniform_int_distribution<qsizetype> pick(0, kWords.size() - 1);
        QStringList words;
        for (int i = 0; i < 200; ++i)
            words.append(kWords.at(pick(rng)));
        transcript = words.join(QLatin1Char(' '));
        const auto syllable = [&rng] {
            static const QStringList syllables { "ka", "ri", "to", "ne", "lu", "ve", "zo", "ban", "ter", "qui", "ø" };
            std::uniform_int_distribution<qsizetype> s(0, syllables.size() - 1);
            return syllables.at(s(rng));
        };
        // Counts entries, not distinct terms: the same syllables may be drawn twice and both stay
        // in the list.
        for (int i = 0; dictionary.size() < 2000; ++i) {
            QString term = syllable() + syllable() + syllable();
            term[0] = term[0].toUpper();
            // Terms 0, 5, 10 and so on get a second word, so 400 of the 2,000 are two-word
            // phrases.
            if (i % 5 == 0)
                term += QLatin1Char(' ') + syllable() + syllable();
            dictionary.append(term);
        }
        // Real targets among the random terms: kWords holds "kubernetis", and "open" next to "ai".
        // With these two the dictionary has 2,002 entries.
        dictionary.append(QStringLiteral("Kubernetes"));
        dictionary.append(QStringLiteral("OpenAI"));
        // These 200 triggers never occur in the transcript, as "scorciatoia" is not in kWords;
        // they are there to be searched in vain.
        for (int i = 0; i < 200; ++i)
            snippets.insert(
                QStringLiteral("scorciatoia %1").arg(i), QStringLiteral("testo espanso %1 {{data}}").arg(i));
        // The one trigger the transcript can contain, since "firma" is among the words drawn.
        snippets.insert(QStringLiteral("firma"), QStringLiteral("Mario Rossi"));
        rules.map = { { "milanno", "Milano" } };
        rules.anywhere = rules.map;
        // The two words are drawn independently, so this phrase is found only where they happen to
        // fall side by side.
        recognitionCorrections = { { "open ai", "OpenAI" } };
        const QSet<QString> known(kWords.begin(), kWords.end());
        // The set is captured by value because the predicate outlives this constructor. The word
        // asked for is lower-cased first, so "Ufficio" counts as known through "ufficio".
        isValidWord = [known](const QString& w) { return known.contains(w.toLower()); };
    }
};

// A fixed moment for expand, so its input does not change with the day of the run.
const QDateTime kNow(QDate(2025, 3, 5), QTime(9, 0));

void wholeChain(benchmark::State& state)
{
    const Fixture f;
    for (auto _ : state) {
        // Every pass starts again from the untouched transcript; from here on each step works on
        // the text the one before it returned, so moving a step changes the input of those after
        // it.
        QString text = TextCorrector::dropRepeats(f.transcript);
        text = VoiceCommands::apply(text, QStringLiteral("it"));
        text = resolveHomophones(text);
        // Only asks whether a trigger is present. The answer is kept from being optimised away but
        // does not decide whether expand runs below.
        benchmark::DoNotOptimize(SnippetExpander::containsTrigger(text, f.snippets));
        text = TextCorrector::replacePhrases(text, f.recognitionCorrections);
        text = TextCorrector::correct(text, f.dictionary, f.autoTerms, f.isValidWord, false, 0.34);
        text = LearnedCorrections::apply(text, f.rules, true, true);
        text = SnippetExpander::expand(text, f.snippets, kNow);
        text = layoutEmail(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(wholeChain)->Unit(benchmark::kMillisecond);

// The costly dictionary step by itself, on the raw transcript and not on the text that reaches it
// in the chain.
void knownTermCorrection(benchmark::State& state)
{
    const Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextCorrector::correct(f.transcript, f.dictionary, f.autoTerms, f.isValidWord, false, 0.34));
}
BENCHMARK(knownTermCorrection)->Unit(benchmark::kMillisecond);

void snippetExpansion(benchmark::State& state)
{
    const Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetExpander::expand(f.transcript, f.snippets, kNow));
}
BENCHMARK(snippetExpansion)->Unit(benchmark::kMillisecond);

// Hostile inputs at 10,000 and 100,000 characters: the second figure stays near ten times the first.
QString repeated(const QString& piece, qsizetype length)
{
    QString out;
    // Stops before passing the length, so pieces stay whole: the 29-character piece below fits 344
    // times into 10,000 and gives 9,976 characters. The piece must not be empty.
    while (out.size() + piece.size() <= length)
        out += piece;
    return out;
}

void selfCorrectionsRepeatedCommand(benchmark::State& state)
{
    // One sentence that never ends, taken back over and over: each take-back must not walk again over
    // every word the ones before it removed.
    const QString text = repeated(QStringLiteral("vado in ufficio scratch that "), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceCommands::applySelfCorrections(text));
}
BENCHMARK(selfCorrectionsRepeatedCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void snippetRepeatedTrigger(benchmark::State& state)
{
    const SnippetExpander::Snippets snippets { { QStringLiteral("firma"), QStringLiteral("Mario Rossi") } };
    // At 10,000 characters this is 1,666 triggers in a row, each one to be replaced, so the output
    // grows well beyond the input.
    const QString text = repeated(QStringLiteral("firma "), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetExpander::expand(text, snippets, kNow));
}
BENCHMARK(snippetRepeatedTrigger)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Dictionary terms one letter away from the dictated words, none of which the word list knows: every span is a
// non-word within reach of many terms, the case where comparing each term with each span costs most.
struct NearMisses {
    QStringList pool;
    QStringList dictionary;

    explicit NearMisses(int terms)
    {
        // The pool is drawn before the dictionary from one seeded generator. The pool is therefore
        // the same for any number of terms, and a 200-term dictionary is the start of the
        // 2,000-term one.
        std::mt19937 rng(7);
        static const QStringList syllables { "ka", "ri", "to", "ne", "lu", "ve", "zo", "ban", "ter", "qui" };
        std::uniform_int_distribution<qsizetype> s(0, syllables.size() - 1);
        std::uniform_int_distribution<int> count(2, 4);
        // Duplicates are drawn again. The loop can end because two to four of ten syllables give
        // far more than 300 different words.
        while (pool.size() < 300) {
            QString word;
            for (int k = count(rng); k > 0; --k)
                word += syllables.at(s(rng));
            if (!pool.contains(word))
                pool.append(word);
        }
        std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
        std::uniform_int_distribution<int> letter(0, 25);
        while (dictionary.size() < terms) {
            QString term = pool.at(pick(rng));
            std::uniform_int_distribution<qsizetype> at(0, term.size() - 1);
            // One position gets a random letter from a to z: "karito" with z at index 2 becomes
            // "kazito", then "Kazito". The draw may hit the letter already there, which leaves
            // only the capital as the difference.
            term[at(rng)] = QChar(u'a' + letter(rng));
            term[0] = term[0].toUpper();
            dictionary.append(term);
        }
    }

    QString text(qsizetype length) const
    {
        // A generator of its own, seeded anew on each call, makes a shorter text the beginning of
        // a longer one. The text ends on a whole word and a space, so it may run a few characters
        // over the length.
        std::mt19937 rng(11);
        std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
        QString out;
        while (out.size() < length)
            out += pool.at(pick(rng)) + QLatin1Char(' ');
        return out;
    }
};

// The text is the same for both arguments, so the difference between the figures comes from the
// number of terms alone. Of Fixture only the word predicate is used.
void knownTermNearMisses(benchmark::State& state)
{
    const Fixture f;
    const NearMisses near(int(state.range(0)));
    const QString text = near.text(1400); // about 200 words
    for (auto _ : state)
        benchmark::DoNotOptimize(TextCorrector::correct(text, near.dictionary, {}, f.isValidWord, false, 0.34));
}
BENCHMARK(knownTermNearMisses)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The counterpart of the case above: the dictionary stays at 200 terms and only the text grows.
void knownTermNearMissesLong(benchmark::State& state)
{
    const Fixture f;
    const NearMisses near(200);
    const QString text = near.text(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextCorrector::correct(text, near.dictionary, {}, f.isValidWord, false, 0.34));
}
BENCHMARK(knownTermNearMissesLong)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void knownTermOneWordRun(benchmark::State& state)
{
    const Fixture f;
    // One word 909 times at 10,000 characters, against the full dictionary.
    const QString text = repeated(QStringLiteral("kubernetis "), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextCorrector::correct(text, f.dictionary, f.autoTerms, f.isValidWord, false, 0.34));
}
BENCHMARK(knownTermOneWordRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each step alone on the transcript, to see which one a change of the chain's figure comes from.
template <class F> void step(benchmark::State& state, F&& run)
{
    // Built anew for each step but from the same seed, so all steps see the same transcript. They
    // get it raw, not as the chain would pass it on, so their figures need not add up to the
    // chain's.
    const Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(run(f));
}
BENCHMARK_CAPTURE(step, dropRepeats, [](const Fixture& f) {
    return TextCorrector::dropRepeats(f.transcript);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, voiceCommands, [](const Fixture& f) {
    return VoiceCommands::apply(f.transcript, "it");
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, homophones, [](const Fixture& f) {
    return resolveHomophones(f.transcript);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, snippetPresence, [](const Fixture& f) {
    return SnippetExpander::containsTrigger(f.transcript, f.snippets);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, replacePhrases, [](const Fixture& f) {
    return TextCorrector::replacePhrases(f.transcript, f.recognitionCorrections);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, learnedApply, [](const Fixture& f) {
    return LearnedCorrections::apply(f.transcript, f.rules, true, true);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, emailLayout, [](const Fixture& f) {
    return layoutEmail(f.transcript);
})->Unit(benchmark::kMicrosecond);

// 100,000 characters shaped to hit the work a transform could repeat per word or per mark; each stays linear.
QString longText(const QString& piece, const QString& tail = {})
{
    QString out;
    // The limit holds for the pieces only and the tail comes on top: "Claude " fits 14,285 times,
    // which with "server" makes 100,001 characters.
    while (out.size() + piece.size() <= 100000)
        out += piece;
    return out + tail;
}

void learnedApplyLongQuotes(benchmark::State& state)
{
    LearnedCorrections::Rules rules;
    rules.map = { { "roma nord", "Roma Nord" } };
    rules.anywhere = rules.map;
    // 50,000 closing quotes stand between the two words of the rule, and 50,000 opening ones
    // before the first, so a scan over quotes from either word is a long one.
    const QString text = QString(50000, QChar(0x00AB)) + QStringLiteral("roma") + QString(50000, QChar(0x00BB))
        + QStringLiteral(" nord");
    for (auto _ : state)
        benchmark::DoNotOptimize(LearnedCorrections::apply(text, rules, true, true));
}
BENCHMARK(learnedApplyLongQuotes)->Unit(benchmark::kMillisecond);

void homophonesLong(benchmark::State& state)
{
    const QString text = longText(QStringLiteral("Claude "), QStringLiteral("server"));
    for (auto _ : state)
        benchmark::DoNotOptimize(resolveHomophones(text));
}
BENCHMARK(homophonesLong)->Unit(benchmark::kMillisecond);

void emailLayoutLong(benchmark::State& state)
{
    // 20,000 periods, each after an abbreviation.
    const QString text = longText(QStringLiteral("ecc. "));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutEmail(text));
}
BENCHMARK(emailLayoutLong)->Unit(benchmark::kMillisecond);

void emailLayoutLongSentences(benchmark::State& state)
{
    // A greeting and a closing around 4,545 repeats, each with one period after a number and one
    // after a word.
    const QString text = QStringLiteral("Ciao a tutti, ")
        + longText(QStringLiteral("Sono le 10. poi vado. "), QStringLiteral("Un saluto, Ufficio"));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutEmail(text));
}
BENCHMARK(emailLayoutLongSentences)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
