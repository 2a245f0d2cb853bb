// The agent card's per-refresh work: the reducer over many sessions, the render description, and the
// measuring and layout of a card.
#include "OffscreenBenchMain.h"
#include "agent/hud/AgentHUDCardLayout.h"
#include "agent/hud/AgentHUDModel.h"
#include "agent/hud/AgentHUDRender.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {
// Times the agent card's work in three stages over fixed data: reducing many sessions to one
// state, turning a question into a render description, and measuring then placing the card.
// sessions() builds the same list for a given count, so runs can be compared, and the inputs are
// prepared ahead of the loops to keep their cost out of the figures. Results go through
// DoNotOptimize, which stops the compiler from dropping the work. main hands the registered cases
// to the shared offscreen runner.
QList<AgentSessionStore::Session> sessions(int count)
{
    using State = AgentSessionStore::State;
    const QDateTime start(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    QList<AgentSessionStore::Session> list;
    for (int i = 0; i < count; ++i) {
        AgentSessionStore::Session s;
        s.id = QStringLiteral("session-%1").arg(i);
        s.terminal.program = i % 3 == 0 ? QStringLiteral("iTerm.app") : QStringLiteral("kitty");
        // arg() replaces the "%1" and leaves the percent sign before it, so session 4 gets the
        // tmux pane "%4"; odd sessions get none.
        s.terminal.tmux = i % 2 == 0 ? std::optional<QString>(QStringLiteral("%%1").arg(i)) : std::nullopt;
        s.startedAt = start.addSecs(i);
        s.lastEventAt = start.addSecs(2 * i);
        // With the 50 sessions asked for below, 13 wait for a permission (0, 4, up to 48), 13 are
        // done and 24 are working.
        switch (i % 4) {
        case 0:
            s.state = State::waitingPermission(QStringLiteral("Bash"), QStringLiteral("npm test"), s.id + "-r");
            break;
        case 1:
            s.state = State::done(QStringLiteral("Fatto"), std::nullopt);
            break;
        default:
            s.state = State::of(State::Kind::working);
        }
        list.append(s);
    }
    return list;
}

void reducerStep(benchmark::State& state)
{
    const auto list = sessions(int(state.range(0)));
    AgentHUDModel model;
    for (const auto& s : list)
        model.connected.insert(s.id);
    QDateTime now(QDate(2025, 3, 14), QTime(9, 5), Qt::UTC);
    for (auto _ : state) {
        // Each pass sees a new moment, one second on, while the model is kept between passes. Even
        // the first is later than the newest event, which session 49 has at 09:01:38.
        now = now.addMSecs(1000);
        benchmark::DoNotOptimize(model.reduceHUDState(list, now));
    }
}
BENCHMARK(reducerStep)->Arg(50)->Unit(benchmark::kMicrosecond);

void renderDescription(benchmark::State& state)
{
    const auto question = AgentHUDState::waitingQuestion(QStringLiteral("s"), QStringLiteral("r"),
        QStringLiteral("tmux %3"), QStringLiteral("Quale cartella uso per l'output?"),
        { QStringLiteral("build"), QStringLiteral("dist"), QStringLiteral("out") });
    for (auto _ : state)
        benchmark::DoNotOptimize(renderHUD(question, true));
}
BENCHMARK(renderDescription)->Unit(benchmark::kMicrosecond);

void cardLayout(benchmark::State& state)
{
    AgentHUDCardLayout::Input input;
    input.render = renderHUD(AgentHUDState::waitingQuestion(QStringLiteral("s"), QStringLiteral("r"),
                                 QStringLiteral("tmux %3"), QStringLiteral("Quale cartella uso per l'output?"),
                                 { QStringLiteral("build"), QStringLiteral("dist"), QStringLiteral("out") }),
        true);
    input.expanded = true;
    input.answersAlpha = 1;
    for (auto _ : state) {
        // layout() takes the size that fittingSize() returns, so the pair is timed together.
        const QSizeF size = AgentHUDCardLayout::fittingSize(input);
        benchmark::DoNotOptimize(AgentHUDCardLayout::layout(input, size));
    }
}
BENCHMARK(cardLayout)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
