// Every engine the program talks to, answering an error status with a body that holds what an answer would:
// the request fails with the engine's own words, and nothing of that body is taken as the answer.
#include "engines/CloudCleanup.h"
#include "engines/CloudRecognition.h"
#include "engines/LineStream.h"
#include "engines/LlamaServer.h"
#include "engines/OllamaClient.h"
#include "engines/StreamLineParsers.h"
#include "engines/WhisperServer.h"

#include "EngineFixture.h"

#include <httplib.h>

namespace {

using EngineRefusalTest = EngineFixture;

// What one engine call gave: its answer, if any, and the error it failed with, for the engines that give one.
struct Outcome {
    std::optional<QString> answer;
    QString says;
};

TEST_F(EngineRefusalTest, AnErrorStatusFailsWhateverTheBodyHolds)
{
    const QByteArray taken = "testo da non usare";
    int status = 500;
    backend.post("/api/asr", [&](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"text":")" + taken + R"(","error":"modello rotto"})", status);
    });
    backend.post("/api/clean", [&](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"text":")" + taken + R"(","error":"modello rotto"})", status);
    });
    backend.post("/api/generate", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.body.find("\"stream\":true") != std::string::npos)
            respondChunks(response,
                { R"({"response":")" + taken + "\"}\n",
                    R"({"response":"","done":true})"
                    "\n" },
                0, "application/x-ndjson");
        else
            respondJson(response, R"({"response":")" + taken + R"(","error":"modello rotto"})");
        response.status = status;
    });
    startBackend();
    env().token = QStringLiteral("tok");
    env().cleanupModel = QStringLiteral("/modelli/light.gguf");
    const QString prompt = QStringLiteral("Pulisci: ciao a tutti");
    const auto streamed = [&](const HttpRequest& request, const LineStream::Parser& parser) {
        const auto outcome = LineStream::runLineStream(request, parser, 1000, {}, env().limits);
        return Outcome { outcome ? std::optional(outcome->text) : std::nullopt, {} };
    };

    struct Row {
        const char* name;
        std::function<void()> refuse; // makes the engine answer `status` with an answer-shaped body
        std::function<Outcome()> call;
        QString says;
    } rows[] = {
        { "local speech server",
            [&] {
                qputenv("STANDIN_WHISPER_STATUS", QByteArray::number(status));
                qputenv("STANDIN_WHISPER_REPLY", R"({"text":")" + taken + R"(","error":"modello rotto"})");
            },
            [&] {
                const RecognitionResult result = transcribeLocal(environment(), makeWav(1), false);
                return Outcome { result.text, result.error.description };
            },
            QStringLiteral("HTTP %1: modello rotto") },
        { "local language-model server",
            [&] {
                qputenv("STANDIN_LLAMA_STATUS", QByteArray::number(status));
                qputenv("STANDIN_LLAMA_RAW",
                    R"({"choices":[{"message":{"content":")" + taken + R"("}}],"error":{"message":"modello rotto"}})");
            },
            [&] {
                return Outcome { LlamaServer::chat(env(), prompt, peerDeadline), {} };
            },
            QStringLiteral("HTTP %1: modello rotto") },
        { "local language-model server, streamed",
            [&] {
                qputenv("STANDIN_LLAMA_STATUS", QByteArray::number(status));
                qputenv("STANDIN_LLAMA_STREAM", taken);
            },
            [&] {
                LlamaServer::start(env());
                EXPECT_TRUE(LlamaServer::waitUntilReady(env(), peerDeadline));
                return streamed(
                    LlamaServer::embeddedChatRequest(env(), prompt), StreamLineParsers::parseServerStreamLine);
            },
            QStringLiteral("HTTP %1") },
        { "Ollama", [] {},
            [&] {
                return Outcome { OllamaClient::ollamaGenerate(env(), prompt), {} };
            },
            QStringLiteral("HTTP %1: modello rotto") },
        { "Ollama, streamed", [] {},
            [&] {
                return streamed(OllamaClient::ollamaRequest(env(), prompt), StreamLineParsers::parseOllamaStreamLine);
            },
            QStringLiteral("HTTP %1") },
        { "cloud recognition", [] {},
            [&] {
                const RecognitionResult result
                    = CloudRecognition::transcribeCloud(env(), makeWav(1), *env().token, false);
                return Outcome { result.text, result.error.description };
            },
            QStringLiteral("HTTP %1: modello rotto") },
        { "cloud cleanup", [] {},
            [&] {
                return Outcome { CloudCleanup::cleanCloud(env(), prompt, *env().token, std::chrono::seconds(6)), {} };
            },
            QStringLiteral("HTTP %1: modello rotto") },
    };
    // A server error, a refusal, and a status no engine answers with (it is not a success either).
    for (const int refusal : { 500, 403, 302 }) {
        status = refusal;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", HTTP " + std::to_string(refusal));
            // The stand-in servers read what to answer when they start.
            WhisperServer::stop();
            LlamaServer::stop();
            row.refuse();
            const LogMark mark;
            const Outcome outcome = row.call();
            EXPECT_EQ(outcome.answer, std::nullopt);
            // Said in the error, or in the log for the engines whose failure is a fall-back.
            const QString says = outcome.says + QLatin1Char('\n') + mark.since();
            EXPECT_TRUE(says.contains(row.says.arg(refusal))) << says.toStdString();
            for (const char* name : { "STANDIN_WHISPER_STATUS", "STANDIN_WHISPER_REPLY", "STANDIN_LLAMA_STATUS",
                     "STANDIN_LLAMA_RAW", "STANDIN_LLAMA_STREAM" })
                qunsetenv(name);
        }
    }
}

} // namespace
