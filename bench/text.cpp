// Text functions on 100,000-character adversarial inputs: long runs of combining marks (in and out of
// canonical order), marks without a base, precomposed letters, Hangul, emoji sequences. Each should stay
// well under 100 ms.
#include "platform/Text.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <functional>

namespace {
// Runs each text function over the same table of long inputs, one benchmark per function and one
// case per input. The macro near the end turns an expression into a benchmark, allInputs registers
// a case for each table index, and run turns that index back into the text and its label. A row
// added to the table therefore reaches every function without other changes.
constexpr int kLength = 100000;

QString repeatedTo(const QString& unit)
{
    QString text;
    text.reserve(kLength + unit.size());
    // Whole units only, so a sequence is never cut: a unit of 3 UTF-16 units ends at 100,002, not
    // 100,000. The unit must not be empty, or the loop would not end.
    while (text.size() < kLength)
        text += unit;
    return text;
}

struct Input {
    const char* name;
    QString text;
};

const std::vector<Input>& inputs()
{
    // Built once, on the first call, which comes from allInputs during static registration; later
    // calls and the references run takes use the same strings.
    static const std::vector<Input> all {
        { "one word of marks", QStringLiteral("a") + repeatedTo(QStringLiteral("\u0301")) },
        { "marks out of canonical order", QStringLiteral("a") + repeatedTo(QStringLiteral("\u0301\u0316")) },
        { "marks without a base", repeatedTo(QStringLiteral("\u0316\u0301\u0344")) },
        { "precomposed letters", repeatedTo(QStringLiteral("\u00E9\u00E0\u00FC")) },
        { "hangul jamo", repeatedTo(QStringLiteral("\u1100\u1161\u11A8")) },
        { "emoji sequences", repeatedTo(QString::fromUtf8("👨‍👩‍👧🏽")) },
        { "marks outside the BMP", QStringLiteral("a") + repeatedTo(QString::fromUtf8("\xF0\x9D\x85\xA5")) },
    };
    return all;
}

void run(benchmark::State& state, const std::function<void(const QString&)>& transform)
{
    const QString& text = inputs().at(std::size_t(state.range(0))).text;
    state.SetLabel(inputs().at(std::size_t(state.range(0))).name);
    for (auto _ : state)
        transform(text);
}

void allInputs(benchmark::internal::Benchmark* bench)
{
    for (std::size_t i = 0; i < inputs().size(); ++i)
        bench->Arg(int64_t(i));
    bench->Unit(benchmark::kMillisecond);
}
} // namespace

// The expression must name its input text, the parameter of the lambda it is pasted into. The last
// line has no semicolon, so each use supplies it.
#define QV_TEXT_BENCH(name, expression)                                                                                \
    void name(benchmark::State& state)                                                                                 \
    {                                                                                                                  \
        run(state, [](const QString& text) { benchmark::DoNotOptimize(expression); });                                 \
    }                                                                                                                  \
    BENCHMARK(name)->Apply(allInputs)

QV_TEXT_BENCH(Nfc, Text::nfc(text));
QV_TEXT_BENCH(Nfd, Text::nfd(text));
QV_TEXT_BENCH(FoldDiacritics, Text::foldDiacritics(text));
QV_TEXT_BENCH(GraphemeCodes, Text::graphemeCodes(text));
QV_TEXT_BENCH(Graphemes, Text::graphemes(text));
QV_TEXT_BENCH(GraphemeCount, Text::graphemeCount(text));
QV_TEXT_BENCH(UpperAndLower, Text::toUpper(Text::toLower(text)));
QV_TEXT_BENCH(CapitalizeFirst, Text::capitalizeFirst(text));
QV_TEXT_BENCH(IsUppercase, Text::isUppercase(text));
QV_TEXT_BENCH(TrimAndSplit, Text::splitOnWhitespace(Text::trimWhitespace(text)));
// What this index means depends on the input: the precomposed letters hold 100,002 graphemes, so
// it falls near the end, while one word of marks is a single grapheme and it lies far past the
// end.
QV_TEXT_BENCH(OffsetOfLastGrapheme, Text::utf16OffsetOfGrapheme(text, kLength));

BENCHMARK_MAIN();
