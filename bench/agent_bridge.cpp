// Agent bridge speeds: a 4 MiB request decoded and answered, one small hook event's round trip
// over the Unix-domain socket, the destructive-command verdict of a 100 KB command, a 4 MiB
// permission request's main-thread stall and left-over memory, and fifty agents sending 4 MiB
// permission requests at once: peak memory, memory kept 10 s after they were answered, and the
// longest main-thread stall.
#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentSessionStore.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/bridge/DestructiveVerdict.h"
#include "agent/bridge/HookPayloadParser.h"

#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QByteArray bigRequest()
{
    QByteArray line = R"({"qv":1,"kind":"hook","env":{"TTY":"/dev/pts/3"},"payload":{"hook_event_name":"Stop",)"
                      R"("session_id":"s","last_assistant_message":")";
    line.append(QByteArray(4 * 1024 * 1024 - 200, 'x'));
    line.append("\"}}");
    return line;
}

void BM_DecodeAndReplyFourMiB(benchmark::State& state)
{
    const QByteArray line = bigRequest();
    for (auto _ : state) {
        const auto request = HookPayloadParser::decodeRequest(line);
        const auto event = HookPayloadParser::parseHookEvent(request->kind, request->env, request->payload);
        benchmark::DoNotOptimize(event);
        benchmark::DoNotOptimize(AgentBridgeServer::replyLine(std::nullopt));
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_DecodeAndReplyFourMiB)->Unit(benchmark::kMillisecond);

// A hook event that is not held: connect, send, read the reply line. The bridge reaches the store
// through the main thread, so the store step runs inline here (no application object).
void BM_SmallHookEventRoundTrip(benchmark::State& state)
{
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
    const QString path = QDir::temp().filePath(QStringLiteral("qv-bench-%1.sock").arg(::getpid()));
    if (server.startBridge(path)) {
        state.SkipWithError("the bridge did not start");
        return;
    }
    const QByteArray line
        = R"({"qv":1,"kind":"hook","env":{},"payload":{"hook_event_name":"UserPromptSubmit","session_id":"b","prompt":"ciao"}})"
          "\n";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.toLocal8Bit().constData());
    char buffer[256];
    for (auto _ : state) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("connect failed");
            ::close(fd);
            break;
        }
        ::send(fd, line.constData(), line.size(), MSG_NOSIGNAL);
        while (::read(fd, buffer, sizeof buffer) > 0) { }
        ::close(fd);
    }
    server.stopBridge();
}
BENCHMARK(BM_SmallHookEventRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DestructiveVerdictHundredKB(benchmark::State& state)
{
    QString command;
    while (command.size() < 100 * 1024)
        command += QStringLiteral("git status && echo \"r\\m -rf build\" | grep x; ls -la /tmp/work && ");
    const JSONValue input(QJsonValue(QJsonObject { { QStringLiteral("command"), command } }));
    for (auto _ : state)
        benchmark::DoNotOptimize(destructiveVerdict(QStringLiteral("Bash"), input));
    state.SetBytesProcessed(state.iterations() * command.size() * 2);
}
BENCHMARK(BM_DestructiveVerdictHundredKB)->Unit(benchmark::kMillisecond);
void sendAndRead(const QString& path, const QByteArray& line)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.toLocal8Bit().constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, line.constData(), line.size(), MSG_NOSIGNAL);
        char buffer[256];
        while (::read(fd, buffer, sizeof buffer) > 0) { }
    }
    ::close(fd);
}

void sendPartsAndRead(const QString& path, const std::vector<QByteArray>& parts)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.toLocal8Bit().constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        for (const QByteArray& part : parts) {
            qsizetype sent = 0;
            while (sent < part.size()) {
                const ssize_t n = ::send(fd, part.constData() + sent, part.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        char buffer[256];
        while (::read(fd, buffer, sizeof buffer) > 0) { }
    }
    ::close(fd);
}

// The program's bridge on a socket of its own, with a session store whose answerer is connected, and the
// 4 MiB command text the big requests carry.
struct BigRequestBridge {
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
    QString path;
    QByteArray command;
    bool started = false;

    explicit BigRequestBridge(const char* socketName)
    {
        static int argc = 1;
        static char name[] = "bench_agent_bridge";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        store.connectAnswerer();
        path = QDir::temp().filePath(QStringLiteral("%1-%2.sock").arg(QLatin1String(socketName)).arg(::getpid()));
        started = !server.startBridge(path);
        while (command.size() < 4000000)
            command += "rm -f fil\xc3\xa8 ";
    }
    ~BigRequestBridge() { server.stopBridge(); }
};

// A 4 MiB permission request the whole way, with the main thread turning events as in the program:
// the longest single main-thread step while it is handled (the stall a user would feel), and the
// resident memory left once it expired.
void BM_FourMiBPermissionRequest(benchmark::State& state)
{
    BigRequestBridge bridge("qv-bench-big");
    if (!bridge.started) {
        state.SkipWithError("the bridge did not start");
        return;
    }
    const QString& path = bridge.path;
    const QByteArray line = R"({"payload":{"hook_event_name":"PermissionRequest","session_id":"big",)"
                            R"("tool_name":"Bash","tool_input":{"command":")"
        + bridge.command + R"("}},"waitSeconds":0})" + "\n";
    double worstStallMs = 0;
    double extraMiB = 0;
    for (auto _ : state) {
        const qint64 before = residentKiB();
        std::atomic<bool> done { false };
        std::thread client([&] {
            sendAndRead(path, line);
            done = true;
        });
        while (!done) {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            worstStallMs = std::max(worstStallMs, double(step.nsecsElapsed()) / 1e6);
        }
        client.join();
        QCoreApplication::processEvents();
        extraMiB = std::max(extraMiB, double(residentKiB() - before) / 1024.0);
    }
    state.counters["main_thread_stall_ms"] = worstStallMs;
    state.counters["extra_memory_MiB"] = extraMiB;
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_FourMiBPermissionRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fifty sessions send a 4 MiB permission request each, all at once; they wait until every one is
// held, then all are answered. Memory is sampled on the main thread between event-loop steps.
void BM_FiftyConcurrentFourMiBPermissionRequests(benchmark::State& state)
{
    constexpr int sessions = 50;
    BigRequestBridge bridge("qv-bench-fifty");
    if (!bridge.started) {
        state.SkipWithError("the bridge did not start");
        return;
    }
    AgentSessionStore& store = bridge.store;
    const QString& path = bridge.path;
    const QByteArray& command = bridge.command;
    double worstStallMs = 0;
    double peakMiB = 0;
    double keptMiB = 0;
    double held = 0;
    for (auto _ : state) {
        const qint64 before = residentKiB();
        std::atomic<int> finished { 0 };
        std::vector<std::thread> clients;
        // The clients share one command text and send it in three parts, so their own memory stays
        // out of what is measured.
        for (int i = 0; i < sessions; ++i) {
            clients.emplace_back([&, i] {
                const QByteArray head = R"({"payload":{"hook_event_name":"PermissionRequest","session_id":"fifty-)"
                    + QByteArray::number(i) + R"(","tool_name":"Bash","tool_input":{"command":")";
                sendPartsAndRead(path, { head, command, R"("}},"waitSeconds":120})" "\n" });
                ++finished;
            });
        }
        const auto turn = [&] {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worstStallMs = std::max(worstStallMs, double(step.nsecsElapsed()) / 1e6);
            peakMiB = std::max(peakMiB, double(residentKiB() - before) / 1024.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        while (store.waiterIDs().size() < sessions && finished < sessions)
            turn();
        held = std::max<double>(held, store.waiterIDs().size());
        for (const QString& id : store.waiterIDs())
            store.answer(id, AgentAnswer::permission(true));
        while (finished < sessions)
            turn();
        for (std::thread& client : clients)
            client.join();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 10000)
            turn();
        keptMiB = std::max(keptMiB, double(residentKiB() - before) / 1024.0);
    }
    state.counters["peak_extra_memory_MiB"] = peakMiB;
    state.counters["kept_after_10s_MiB"] = keptMiB;
    state.counters["requests_held"] = held;
    state.counters["main_thread_stall_ms"] = worstStallMs;
}
BENCHMARK(BM_FiftyConcurrentFourMiBPermissionRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

BENCHMARK_MAIN();
