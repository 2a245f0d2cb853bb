// Costs of the dictation history and its statistics at their largest sizes.
#include "history/DictationMetrics.h"
#include "history/InsightsComputation.h"
#include "history/TranscriptionHistoryStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

namespace {
// Times appending, loading, computing insights and counting word edits over generated dictations.
// Records start at this fixed instant and follow one another every ten minutes, and the generators
// have fixed seeds, so texts and times repeat from run to run. The storage benchmarks first write
// a history file to a temporary folder, then go through the store; the others work on values in
// memory. Setup stays outside the timed loops.
const QDateTime base = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

// Draws from the caller's generator and advances it, so consecutive calls give different texts
// while the whole series depends only on the seed.
QString sentence(QRandomGenerator& random, int words)
{
    static const QStringList vocabulary { "allora", "domani", "vado", "a", "roma", "con", "il", "treno", "delle",
        "nove", "ehm", "poi", "ti", "scrivo", "quando", "arrivo", "cioè", "anzi", "riunione", "progetto", "città",
        "perché", "insomma", "va", "bene" };
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(vocabulary[random.bounded(int(vocabulary.size()))]);
    return out.join(QLatin1Char(' '));
}

std::vector<TranscriptionRecord> makeRecords(int count)
{
    QRandomGenerator random(7);
    std::vector<TranscriptionRecord> records;
    const char* apps[]
        = { "code", "org.telegram.desktop", "org.mozilla.thunderbird", "com.slack.Slack", "org.gnome.TextEditor" };
    // Oldest first: with 2,000 records the last one falls 1,999 × 600 s after the base, a little
    // under 13.9 days.
    for (int i = 0; i < count; ++i) {
        const QString raw = sentence(random, 10 + random.bounded(60));
        QString final = raw;
        // Takes out the filler only where a space follows, so an "ehm" that ends the sentence
        // stays in the final text.
        final.replace(QStringLiteral("ehm "), QString());
        records.push_back(TranscriptionRecord::make(
            base.addSecs(i * 600), raw, final, QString::fromLatin1(apps[i % 5]), 3.0 + random.bounded(20)));
    }
    return records;
}

// Writes the file in one go (appending 2,000 times would rewrite it 2,000 times).
void fill(const QString& path, const std::vector<TranscriptionRecord>& records)
{
    QByteArray text;
    for (const auto& r : records)
        text.append(encodeHistoryLine(r)).append('\n');
    QFile file(path);
    // A short write stops the program, since timings over a partial history would look valid and
    // mean nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
}

void BM_AppendTo2000RecordHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.jsonl"));
    auto records = makeRecords(2000);
    fill(path, records);
    TranscriptionHistoryStore store(path);
    int i = 0;
    for (auto _ : state) {
        auto next = records[size_t(i % 2000)];
        // The copied record would otherwise carry the id of one already in the history.
        next.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Later than everything in the file: the first append lands at 1,200,001 s, the last
        // prefilled record at 1,199,400 s, and each further append is one second later.
        next.timestamp = base.addSecs(2000 * 600 + ++i);
        store.append(next);
    }
}
BENCHMARK(BM_AppendTo2000RecordHistory)->Unit(benchmark::kMillisecond);

void BM_Load2000RecordHistory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.jsonl"));
    fill(path, makeRecords(2000));
    for (auto _ : state) {
        // Built inside the loop so that each iteration starts with a store that has read nothing
        // yet.
        TranscriptionHistoryStore store(path); // goal: well under 50 ms
        benchmark::DoNotOptimize(store.records());
    }
}
BENCHMARK(BM_Load2000RecordHistory)->Unit(benchmark::kMillisecond);

void BM_ComputeInsights2000Records(benchmark::State& state)
{
    const auto records = makeRecords(2000);
    const QTimeZone zone("Europe/Rome");
    // Fourteen days after the base lies just past the last record, so no record is in the future.
    for (auto _ : state)
        benchmark::DoNotOptimize(computeInsights(records, std::nullopt, zone, base.addDays(14)));
}
BENCHMARK(BM_ComputeInsights2000Records)->Unit(benchmark::kMillisecond);

// 1,000-word texts: edits spread through the text (the table cannot shrink) and wholly different texts.
void BM_EditCounts1000Words(benchmark::State& state)
{
    QRandomGenerator random(11);
    const QStringList raw = lowercasedWords(sentence(random, 1000));
    QStringList final = raw;
    if (state.range(0) == 0) {
        // Changes words 0, 10, 20 up to 990 of 1,000. The replacement is not in the vocabulary, so
        // each one is a real difference, and the very first word already differs.
        for (qsizetype i = 0; i < final.size(); i += 10)
            final[i] = QStringLiteral("cambiata");
    } else {
        // A second draw from the same 25 words: unrelated text, though about one position in 25
        // still matches by chance.
        final = lowercasedWords(sentence(random, 1000));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(editCounts(raw, final));
}
BENCHMARK(BM_EditCounts1000Words)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Long texts whose halves were swapped: the whole table is walked, in blocks of saved rows.
void BM_EditCountsReorderedHalves(benchmark::State& state)
{
    QRandomGenerator random(5);
    const QStringList raw = lowercasedWords(sentence(random, int(state.range(0))));
    const qsizetype half = raw.size() / 2;
    // For 2,100 words this gives words 1,050 to 2,099 followed by 0 to 1,049: the same words, with
    // no edit but the move.
    const QStringList final = raw.mid(half) + raw.mid(0, half);
    for (auto _ : state)
        benchmark::DoNotOptimize(editCounts(raw, final));
    state.SetLabel(QStringLiteral("%1 words").arg(raw.size()).toStdString());
}
BENCHMARK(BM_EditCountsReorderedHalves)->Arg(2100)->Arg(6000)->Arg(15000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
