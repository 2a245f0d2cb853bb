// Menu parsing and the screen checks on whole 200-line pane captures, as the reply typer runs
// them on every polling attempt.

#include "agent/terminal/AgentTerminalReply.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Times the menu parser and the screen checks on one synthetic pane capture per agent, built
// before the loop so that only the check is measured. capture() puts a question menu in that
// agent's style below 180 lines of older output, then pads the screen to 200 lines. The checks are
// plain calls on strings, so no Qt application object is created.
QString capture(AgentKind agent)
{
    QStringList lines;
    for (int i = 0; i < 180; ++i)
        lines << QStringLiteral("  %1. earlier output line %2 with some words — and a dash").arg(i % 7 + 1).arg(i);
    const QString marker = agent == AgentKind::claude ? QStringLiteral("\u276F") : QStringLiteral("\u203A");
    lines << QStringLiteral(" Which one should I use?");
    lines << marker + QStringLiteral(" 1. Red") << QStringLiteral("     the warm one") << QStringLiteral("  2. Blue")
          << QStringLiteral("     the cold one");
    if (agent == AgentKind::claude)
        lines << QStringLiteral("  3. Type something.") << QStringLiteral("  4. Chat about this")
              << QStringLiteral("Enter to select \u00B7 \u2191/\u2193 to navigate \u00B7 Esc to cancel");
    else
        lines << QStringLiteral("  3. None of the above")
              << QStringLiteral("  tab to add notes \u00B7 enter to submit answer");
    // Claude's menu brings the total to 188 lines and Codex's to 187, so 12 or 13 blank lines
    // follow.
    while (lines.size() < 200)
        lines << QString();
    return lines.join(u'\n');
}

// These must match the labels capture() writes; the extra rows each agent adds below them are not
// listed.
const QStringList kOptions { QStringLiteral("Red"), QStringLiteral("Blue") };

void parseMenuClaude(benchmark::State& state)
{
    const QString screen = capture(AgentKind::claude);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentTerminalReply::parseMenu(screen, AgentKind::claude));
}
BENCHMARK(parseMenuClaude);

void claudeQuestionMenuCheck(benchmark::State& state)
{
    const QString screen = capture(AgentKind::claude);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentTerminalReply::isClaudeQuestionMenu(screen, kOptions));
}
BENCHMARK(claudeQuestionMenuCheck);

void codexQuestionMenuCheck(benchmark::State& state)
{
    const QString screen = capture(AgentKind::codex);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentTerminalReply::isCodexQuestionMenu(screen, kOptions));
}
BENCHMARK(codexQuestionMenuCheck);

void inputPromptCheck(benchmark::State& state)
{
    const QString screen = capture(AgentKind::claude);
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentTerminalReply::showsInputPrompt(screen, AgentKind::claude));
}
BENCHMARK(inputPromptCheck);

void screenShowsCheck(benchmark::State& state)
{
    const QString screen = capture(AgentKind::claude);
    // The text is absent from the capture, so no match can end the search early.
    const QString typed = QStringLiteral("a reply that is not on the screen at all, forty-odd characters");
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentTerminalReply::screenShows(screen, typed));
}
BENCHMARK(screenShowsCheck);

} // namespace

BENCHMARK_MAIN();
