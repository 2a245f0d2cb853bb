#include "engines/Cleaner.h"
#include "engines/LlamaServer.h"

#include "EngineFixture.h"

#include <httplib.h>

#include <csignal>

using LlamaServerTest = EngineFixture;

namespace {
// Raw dictation given to Cleaner. Getting exactly this text back is how a test sees that cleanup
// was skipped.
const QString kRaw = QStringLiteral("allora domani mattina andiamo al mare con tutta la famiglia");
}

TEST_F(LlamaServerTest, NothingStartsWithoutACleanupModel)
{
    LlamaServer::start(env());
    EXPECT_FALSE(LlamaServer::hasProcess());
    EXPECT_FALSE(LlamaServer::chat(env(), QStringLiteral("x"), std::chrono::milliseconds(0)).has_value());
    EXPECT_FALSE(LlamaServer::isHealthy(env()));
}

TEST_F(LlamaServerTest, LaunchesWithTheExactCommandLineAndAnswersChats)
{
    env().cleanupModel = QStringLiteral("/modelli/qwen2.5-1.5b-instruct-q4_k_m.gguf");
    qputenv("STANDIN_LLAMA_REPLY", "Ciao a tutti.");
    // No start call comes first: chat launches the server itself. The reply variable is set before
    // this so that the child process inherits it.
    const auto answer = LlamaServer::chat(env(), QStringLiteral("Pulisci: ciao a tutti"), std::chrono::seconds(5));
    EXPECT_EQ(answer, QStringLiteral("Ciao a tutti."));
    // The arguments are written by another process, so the test waits for them. They are recorded
    // one to a line, in order.
    EXPECT_EQ(awaitRecorded(QStringLiteral("llama-server.args")),
              QStringLiteral("-m\n/modelli/qwen2.5-1.5b-instruct-q4_k_m.gguf\n--host\n127.0.0.1\n--port\n%1\n-c\n8192\n")
                  .arg(env().llamaPort)
                  .toUtf8());
    // The whole object is compared, so an extra field fails the test just as a missing one does.
    const QJsonObject body = QJsonDocument::fromJson(recorded(QStringLiteral("chat.1.body"))).object();
    EXPECT_EQ(body, (QJsonObject{{QStringLiteral("messages"),
                                  QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                         {QStringLiteral("content"), QStringLiteral("Pulisci: ciao a tutti")}}}},
                                 {QStringLiteral("temperature"), 0.1},
                                 {QStringLiteral("stream"), false},
                                 {QStringLiteral("cache_prompt"), true}}));
    const auto pid = LlamaServer::processId();
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(engineLog().contains(
        QStringLiteral("llama-server spawn pid=%1 (qwen2.5-1.5b-instruct-q4_k_m.gguf)").arg(*pid)));
    // The list begins with -m, the model, --host and the address, at indexes 0 to 3, so mid(4, 2)
    // picks out the port option and its value.
    EXPECT_EQ(LlamaServer::launchArguments(QStringLiteral("m"), 8766).mid(4, 2),
              (QStringList{QStringLiteral("--port"), QStringLiteral("8766")}));

    // Stopping must also wait for the child: one that has exited but was not waited for keeps its
    // /proc entry as a zombie, and the last check would fail.
    LlamaServer::stop();
    EXPECT_FALSE(LlamaServer::hasProcess());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(*pid))); // terminated and reaped
}

TEST_F(LlamaServerTest, LoadingServerIsNotHealthyAndIsNotStartedTwice)
{
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    // A minute of loading outlasts the test, so the server stays unready throughout.
    qputenv("STANDIN_LOADING_MS", "60000");
    LlamaServer::start(env());
    const auto first = LlamaServer::processId();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(LlamaServer::waitUntilReady(env(), std::chrono::milliseconds(0))); // 503 while loading
    // A server that is not ready yet must not be taken for a missing one: the same model keeps the
    // same process.
    LlamaServer::start(env());
    EXPECT_EQ(LlamaServer::processId(), first);

    // Another cleanup model: the running server is replaced even while loading.
    env().cleanupModel = QStringLiteral("/modelli/full.gguf");
    // Without this the wait below could be satisfied by the arguments of the first launch, which
    // name light.gguf.
    forget(QStringLiteral("llama-server.args"));
    LlamaServer::start(env());
    const auto second = LlamaServer::processId();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    EXPECT_TRUE(awaitRecorded(QStringLiteral("llama-server.args")).contains("/modelli/full.gguf"));
}

TEST_F(LlamaServerTest, ConcurrentStartsLaunchOneServer)
{
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    qputenv("STANDIN_LOADING_MS", "60000");
    // Limits the count below to launches made from here on.
    const LogMark mark;
    std::atomic<int> started{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            LlamaServer::start(env());
            ++started;
            // The threads stay alive after their start call until the main thread has counted the
            // launches and stopped the server, so no thread ends in the middle of the check.
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    // Counting before all four calls have returned could miss a second launch.
    while (started < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(mark.since().count(QStringLiteral("llama-server spawn pid=")), 1);
    LlamaServer::stop();
    // Must come before the joins, because the threads loop until it is set.
    done = true;
    for (auto& thread : threads)
        thread.join();
}

// A child that dies with its parent follows the thread that forked it: a start asked for by a thread that
// then ends (a pipeline run, a pool worker) must leave the servers running.
TEST_F(LlamaServerTest, ServersStartedForAShortLivedThreadOutliveIt)
{
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    std::thread([this] {
        LlamaServer::start(env());
        WhisperServer::start(environment());
    }).join();
    ASSERT_TRUE(LlamaServer::processId().has_value());
    ASSERT_TRUE(WhisperServer::processId().has_value());
    // Being ready takes an answer from the server, so this shows that the process still runs and
    // not just that its id is remembered.
    EXPECT_TRUE(LlamaServer::waitUntilReady(env(), peerDeadline));
    EXPECT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline));
    EXPECT_TRUE(LlamaServer::hasProcess());
}

TEST_F(LlamaServerTest, AMissingProgramIsReportedAndNothingRuns)
{
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    env().llamaPath.clear();
    LlamaServer::start(env());
    EXPECT_FALSE(LlamaServer::hasProcess());
    EXPECT_TRUE(engineLog().contains(QStringLiteral("llama-server non avviabile: programma llama-server non trovato")));
    // An empty path and a path to a file that does not exist are told apart in the log: only the
    // first message names llama-server as the program not found.
    env().llamaPath = testHome() + QStringLiteral("/non-esiste/llama-server");
    LlamaServer::start(env());
    EXPECT_TRUE(engineLog().contains(QStringLiteral("llama-server non avviabile: programma non trovato")));
}

TEST_F(LlamaServerTest, CleanerUsesTheLocalServerAndReportsALoadingOne)
{
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    qputenv("STANDIN_LLAMA_REPLY", "Allora, domani mattina andiamo al mare con tutta la famiglia.");
    // The bars part the deltas, so the first one is a quote followed by "Allora,". Both quotes
    // must be gone from the final text, and the first typed delta must start without one.
    qputenv("STANDIN_LLAMA_STREAM", "\"Allora,| domani mattina|.\"");
    EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, StyleCategory::work),
        QStringLiteral("Allora, domani mattina andiamo al mare con tutta la famiglia. [stile]"));
    EXPECT_FALSE(Cleaner::skippedEngineLoading());

    QStringList typed;
    const auto outcome = Cleaner::cleanStreaming(
        env(), kRaw, CleanupContext::message, std::nullopt, [&](const QString& delta) { typed << delta; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->text, QStringLiteral("Allora, domani mattina."));
    EXPECT_TRUE(outcome->quoteOpened);
    EXPECT_EQ(typed.first(), QStringLiteral("Allora,"));
    EXPECT_TRUE(recorded(QStringLiteral("chat.2.body")).contains("\"stream\":true"));

    // The running server has already loaded its model. Stopping it makes the next clean call
    // launch a process that inherits the long loading time.
    LlamaServer::stop();
    qputenv("STANDIN_LOADING_MS", "60000");
    EngineTimeouts timeouts = env().limits;
    // 300 ms against 60000 ms of loading: the wait runs out. The plain call then returns the raw
    // text, while the streaming one returns no outcome and leaves the raw text to its caller.
    timeouts.engineReadyWait = std::chrono::milliseconds(300);
    env().limits = timeouts;
    EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, StyleCategory::work), kRaw);
    EXPECT_TRUE(Cleaner::skippedEngineLoading());
    EXPECT_FALSE(Cleaner::cleanStreaming(env(), kRaw, CleanupContext::standard, std::nullopt, {}).has_value());
    const QString log = engineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("cleanup saltato: il motore embedded sta ancora caricando il modello — si usa il grezzo")));
    EXPECT_TRUE(log.contains(QStringLiteral("cleanup streaming saltato: motore embedded non ancora pronto — si inietta il grezzo")));
}

TEST_F(LlamaServerTest, AnUnusableChatFallsBackToOllamaAndWarmUpStartsTheServer)
{
    backend.post("/api/generate", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"response":"Allora, domani mattina andiamo al mare con tutta la famiglia."})");
    });
    startBackend();
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    // The JSON breaks off right after the content key, so the local server answers but no text can
    // be read from its reply.
    qputenv("STANDIN_LLAMA_RAW", R"({"choices":[{"message":{"content":)");
    EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, std::nullopt),
        QStringLiteral("Allora, domani mattina andiamo al mare con tutta la famiglia."));
    // Shows that the local server was asked and that Ollama was the fallback, not the first
    // choice.
    EXPECT_FALSE(awaitRecorded(QStringLiteral("chat.1.body")).isEmpty());
    EXPECT_EQ(backend.count("/api/generate"), 1);
    EXPECT_EQ(QJsonDocument::fromJson(backend.received().last().body).object().value(QStringLiteral("prompt")).toString(),
              QJsonDocument::fromJson(recorded(QStringLiteral("chat.1.body")))
                  .object()
                  .value(QStringLiteral("messages"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("content"))
                  .toString()); // the same prompt

    // With the old process gone, a process id after warmUp can only come from a new launch. The
    // request count must stay at the 1 left by the fallback above.
    LlamaServer::stop();
    Cleaner::warmUp(env()); // signed out with a local model: the server is started, nothing is sent to Ollama
    EXPECT_TRUE(LlamaServer::processId().has_value());
    EXPECT_EQ(backend.count("/api/generate"), 1);
}
