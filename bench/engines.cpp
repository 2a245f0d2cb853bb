// Speed of the streamed-line splitter and of the cleanup filters on long texts.
#include "engines/CleanupFilters.h"
#include "engines/LineSplitter.h"
#include "engines/StreamLineParsers.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {
// Times the stream splitter together with its line parser, and the two cleanup filters, on
// synthetic Italian text built before each timed loop. The splitter benchmark cuts one fixed event
// stream into pieces of a given size, so its runs differ only in how often the splitter is fed.
// The filter benchmarks take two renderings of the same word sequence, one as the raw transcript
// and one as the cleaned answer. Nothing is random, so runs can be compared.
QByteArray eventStream(int lines)
{
    QByteArray stream;
    for (int i = 0; i < lines; ++i)
        stream += "data: {\"choices\":[{\"delta\":{\"content\":\" parola" + QByteArray::number(i) + " perché\"}}]}\n\n";
    return stream + "data: [DONE]\n\n";
}

// Word i is the same vocabulary entry whatever the flag, so two texts of equal length line up word
// for word. Without accents, only "perché" and "così" change, to "perche" and "cosi".
QString longText(int words, bool accented)
{
    static const QStringList vocabulary = {
        QStringLiteral("allora"), QStringLiteral("domani"), QStringLiteral("andiamo"), QStringLiteral("mare"),
        QStringLiteral("famiglia"), QStringLiteral("progetto"), QStringLiteral("riunione"), QStringLiteral("deploy"),
        QStringLiteral("perché"), QStringLiteral("così"), QStringLiteral("già"), QStringLiteral("università")};
    QStringList out;
    for (int i = 0; i < words; ++i) {
        QString word = vocabulary[i % vocabulary.size()];
        if (!accented)
            word.replace(QStringLiteral("é"), QStringLiteral("e")).replace(QStringLiteral("ì"), QStringLiteral("i"));
        out << word;
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

static void BM_LineSplitterChunks(benchmark::State& state)
{
    const QByteArray stream = eventStream(2000);
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        qsizetype deltas = 0;
        // A new splitter for each iteration keeps bytes held from the previous pass out of this
        // one.
        LineSplitter splitter([&](const QString& line) {
            if (StreamLineParsers::parseServerStreamLine(line))
                ++deltas;
        });
        // mid() shortens the last piece at the end of the stream. Small pieces can also cut the
        // two-byte "é" in half.
        for (qsizetype offset = 0; offset < stream.size(); offset += chunk)
            splitter.feed(stream.mid(offset, chunk));
        splitter.finish();
        benchmark::DoNotOptimize(deltas);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_LineSplitterChunks)->Arg(7)->Arg(64)->Arg(1024)->Arg(16384);

static void BM_Guardrail(benchmark::State& state)
{
    const QString raw = longText(int(state.range(0)), false);
    QString cleaned = longText(int(state.range(0)), true);
    // "allora" becomes "Allora", so the pair differs in case as well as in accents. The text must
    // not be empty here.
    cleaned[0] = cleaned[0].toUpper();
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanupFilters::verbatimGuardrail(cleaned, raw));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Guardrail)->Arg(100)->Arg(1000)->Arg(10000);

static void BM_PostProcess(benchmark::State& state)
{
    const QString raw = longText(int(state.range(0)), false);
    const QString answer = QLatin1Char('"') + longText(int(state.range(0)), true) + QLatin1Char('"');
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanupFilters::postProcess(answer, raw));
}
BENCHMARK(BM_PostProcess)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
