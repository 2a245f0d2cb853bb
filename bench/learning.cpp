// Learning from the user: one learning step on a 200-word edit, a consolidation over a 10,000-line reward log,
// and the review's term filters over 5,000 proposed terms.
#include "history/TranscriptionRecord.h"
#include "learning/ReviewTermFilters.h"
#include "learning/RewardSignal.h"
#include "learning/RewardStats.h"
#include "support/WordListLearnContext.h"
#include "textproc/LearnedCorrections.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Times three parts of learning: grading and learning from an edited text, consolidating rules
// against a reward log, and filtering proposed terms. Inputs are generated from repeating word
// patterns and this fixed instant, so they are the same in each run. The first two keep their
// rules in a file in a temporary folder that outlives the timed loop, so an iteration meets
// whatever the one before left there. All three use the same predicate, which calls no word
// common.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// With this answer no word is set aside for being common, so the code under test gets as many
// candidates as possible.
bool notCommon(const QString&)
{
    return false;
}

// The last letter runs from a to z and starts over: word 0 is "parolaa", word 2 "parolac", word 26
// "parolaa" again. The default of -1 matches no index, so nothing is changed.
QString words(int count, int changedAt = -1)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(i == changedAt ? QStringLiteral("Milano") : QStringLiteral("parola%1").arg(QChar(u'a' + i % 26)));
    return out.join(QLatin1Char(' '));
}

// The edit of one word inside a 200-word dictation: grading the kept text, then learning the pair.
void BM_LearningStepOn200WordEdit(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("learned-corrections.json"));
    // replace() acts on each occurrence. The pattern repeats every 26 words, so the pair is found
    // at words 2, 28 and so on up to 184: eight places, all with the same correction.
    const QString typed = words(200).replace(QStringLiteral("parolac parolad"), QStringLiteral("milanno parolad"));
    const QString kept = words(200).replace(QStringLiteral("parolac parolad"), QStringLiteral("Milano parolad"));
    const WordListLearnContext context { notCommon };
    for (auto _ : state) {
        const RewardSignal signal = RewardSignal::make(typed, kept);
        benchmark::DoNotOptimize(signal);
        benchmark::DoNotOptimize(
            LearnedCorrections::learn(typed, kept, file, LearnedCorrections::Source::edit, kNow, context));
    }
}
BENCHMARK(BM_LearningStepOn200WordEdit)->Unit(benchmark::kMicrosecond);

void BM_ConsolidationOver10000LineRewardLog(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("learned-corrections.json"));
    std::vector<LearnedCorrections::Rule> rules;
    for (int i = 0; i < 200; ++i) {
        LearnedCorrections::Rule r;
        // Letter and number of trailing z's together make each form unique: i = 0 gives "formaaz",
        // i = 27 gives "formabzz".
        r.from = QStringLiteral("forma%1").arg(QChar(u'a' + i % 26)) + QString(i / 26 + 1, QLatin1Char('z'));
        r.to = QStringLiteral("Forma");
        r.hits = 1000; // never switched off, so every run counts them all
        r.last = LearnedCorrections::formatInternetDate(kNow);
        rules.push_back(r);
    }
    {
        // The lock is held for the save only; the block releases it before the timed loop calls
        // into the rules again.
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(rules, file);
    }
    QByteArray log;
    std::vector<TranscriptionRecord> records;
    for (int i = 0; i < 10000; ++i) {
        const QString id = QStringLiteral("ID-%1").arg(i);
        // Each third line is "minor", starting with the first, which leaves 6,666 of the 10,000
        // ids as kept.
        log += RewardStats::encode({ "2025-06-01T12:00:00Z", "app", i % 3 ? "kept" : "minor", 0.0, {}, id }) + '\n';
        // Only the first 2,000 ids get a record, so most kept ids in the log have no matching
        // dictation.
        if (i < 2000) {
            TranscriptionRecord record = TranscriptionRecord::make(kNow, QString(), words(30, i % 30));
            // Replaces the generated id with the one in the log, which is what ties the two
            // together.
            record.id = id;
            records.push_back(record);
        }
    }
    for (auto _ : state) {
        // Parsed inside the loop, so reading the log counts towards the consolidation time.
        const QSet<QString> kept = RewardStats::keptIDs(log);
        benchmark::DoNotOptimize(LearnedCorrections::consolidate(records, kept, file, kNow, notCommon));
    }
}
BENCHMARK(BM_ConsolidationOver10000LineRewardLog)->Unit(benchmark::kMillisecond);

void BM_TermFiltersOver5000ProposedTerms(benchmark::State& state)
{
    QStringList proposed;
    // The number keeps all 5,000 terms distinct, as in "NomeA 0" and "NomeB 27", so removing
    // duplicates cannot shrink the list.
    for (int i = 0; i < 5000; ++i)
        proposed.append(QStringLiteral("Nome%1 %2").arg(QChar(u'A' + i % 26)).arg(i));
    std::vector<TranscriptionRecord> records;
    // These texts contain none of the proposed terms.
    for (int i = 0; i < 2000; ++i)
        records.push_back(TranscriptionRecord::make(kNow, QString(), words(20)));
    const QHash<QString, QString> corrections { { QStringLiteral("cloud code"), QStringLiteral("Claude Code") } };
    for (auto _ : state) {
        const QStringList cleaned = ReviewTermFilters::normalizeTermList(proposed, corrections);
        benchmark::DoNotOptimize(ReviewTermFilters::filterCandidatesByEvidence(cleaned, records, {}, notCommon));
    }
}
BENCHMARK(BM_TermFiltersOver5000ProposedTerms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
