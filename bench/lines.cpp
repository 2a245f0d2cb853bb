// Cutting a streamed body into lines: 8 MB arriving in 16 KB pieces, without any line feed (the worst case
// for a splitter that rescans what it holds) and as short lines.
#include "platform/ByteLineSplitter.h"

#include <benchmark/benchmark.h>

namespace {
void splitPieces(benchmark::State& state, char filler)
{
    QByteArray piece(16 * 1024, filler);
    if (filler != 'x')
        for (qsizetype i = 63; i < piece.size(); i += 64)
            piece[i] = '\n';
    const int pieces = 512;
    for (auto _ : state) {
        ByteLineSplitter splitter;
        qint64 lines = 0;
        for (int i = 0; i < pieces; ++i)
            splitter.append(piece, [&](QByteArray) {
                ++lines;
                return true;
            });
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(splitter.takeRest());
    }
    state.SetBytesProcessed(state.iterations() * pieces * piece.size());
}

void NoLineFeeds(benchmark::State& state)
{
    splitPieces(state, 'x');
}
void ShortLines(benchmark::State& state)
{
    splitPieces(state, 'y');
}
} // namespace

BENCHMARK(NoLineFeeds)->Unit(benchmark::kMillisecond);
BENCHMARK(ShortLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
