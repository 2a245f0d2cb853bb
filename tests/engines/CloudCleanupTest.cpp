/*
 * Checks the two HTTP clients behind cleanup, the cloud call and Ollama, against a local server.
 * Each test registers a handler before starting the server, makes blocking calls and then inspects
 * both the returned optional and the recorded requests. An empty optional is how either client
 * reports failure, so bad replies and timeouts are expected to end there. The log text is checked
 * as well, since it is where the cause of a cloud failure can be seen.
 */
#include "core/SettingsKeys.h"
#include "engines/CloudCleanup.h"
#include "engines/OllamaClient.h"

#include "EngineFixture.h"
#include "platform/UserDefaults.h"

#include <httplib.h>

using CloudCleanupTest = EngineFixture;

TEST_F(CloudCleanupTest, SendsThePromptWithTheBearerTokenAndReadsTheText)
{
    backend.post("/api/clean", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"text":"Testo pulito."})");
    });
    startBackend();
    EXPECT_EQ(CloudCleanup::cleanCloud(
                  env(), QStringLiteral("pulisci: ciao"), QStringLiteral("tok-1"), std::chrono::seconds(6)),
        QStringLiteral("Testo pulito."));
    const auto received = backend.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, QByteArray("POST"));
    EXPECT_EQ(received[0].path, QByteArray("/api/clean"));
    EXPECT_EQ(received[0].headers.value("authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(received[0].headers.value("content-type"), QByteArray("application/json"));
    // Compares the whole object, so an extra field in the body would fail the test too.
    EXPECT_EQ(QJsonDocument::fromJson(received[0].body).object(),
              (QJsonObject{{QStringLiteral("prompt"), QStringLiteral("pulisci: ciao")}}));
    // The elapsed time differs on each run, so only the shape of the log line is matched.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("cleanup: cloud \\d+ ms")).match(engineLog()).hasMatch());
}

// A 500 with a usable text is refused as well: the status has to be good and the text has to be a
// non-empty string.
TEST_F(CloudCleanupTest, OnlyASuccessfulReplyWithATextCounts)
{
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        int delayMs;
    } rows[] = {
        {"error status with a text", 500, R"({"text":"non usare"})", 0},
        {"error with body", 401, R"({"error":"token scaduto"})", 0},
        {"malformed json", 200, R"({"text": "trunc)", 0},
        {"empty text", 200, R"({"text":""})", 0},
        {"text not a string", 200, R"({"text":3})", 0},
        {"slow reply", 200, R"({"text":"tardi"})", 3000},
    };
    // Guards current, which the loop writes on the test thread while the handler reads it on a
    // server thread.
    std::mutex mutex;
    Row current{};
    backend.post("/api/clean", [&](const httplib::Request&, httplib::Response& response) {
        // Copied out so that the lock is released before the sleep below.
        Row row;
        {
            std::lock_guard lock(mutex);
            row = current;
        }
        if (row.delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(row.delayMs));
        respondJson(response, row.body, row.status);
    });
    startBackend();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(mutex);
            current = row;
        }
        // The slow row answers after 3 seconds against a limit of 1, so it fails on time. The
        // others get 6 seconds, so that they fail on their content and not on a slow machine.
        const auto timeout = std::chrono::seconds(row.delayMs ? 1 : 6);
        EXPECT_FALSE(CloudCleanup::cleanCloud(env(), QStringLiteral("p"), QStringLiteral("t"), timeout).has_value());
    }
    backend.stop(); // the slow handler finishes while its state still exists
    const QString log = engineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("cleanup: cloud non disponibile (HTTP 500, ")));
    // Status 0 can only come from the slow row, where the limit passed before any status arrived;
    // the other rows log a real code.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("cleanup: cloud non disponibile \\(HTTP 0, \\d+ ms\\) → locale/grezzo"))
                    .match(log)
                    .hasMatch());
}

// The handler reads reply by reference and each call blocks until it is answered, so changing it
// between calls decides the next response.
TEST_F(CloudCleanupTest, OllamaBodiesAndReplies)
{
    QByteArray reply = R"({"response":"Ciao mondo.","done":true})";
    backend.post("/api/generate", [&](const httplib::Request&, httplib::Response& response) { respondJson(response, reply); });
    startBackend();
    EXPECT_EQ(OllamaClient::ollamaGenerate(env(), QStringLiteral("prompt uno")), QStringLiteral("Ciao mondo."));
    // Applies from the next request on: the first body names the default model, the second this
    // one.
    writeSetting(UserDefaults::standard(), SettingsKeys::cleanupModel, QStringLiteral("qwen2.5:7b"));
    reply = R"({"response":""})";
    // An empty response is still an answer and comes back as an empty string. A reply without that
    // field, as below, is a failure.
    EXPECT_EQ(OllamaClient::ollamaGenerate(env(), QStringLiteral("prompt due")), QString());
    reply = R"({"error":"model not found"})";
    EXPECT_FALSE(OllamaClient::ollamaGenerate(env(), QStringLiteral("prompt tre")).has_value());

    const auto received = backend.received();
    ASSERT_EQ(received.size(), 3);
    const QJsonObject first = QJsonDocument::fromJson(received[0].body).object();
    // The full body is fixed here, including stream set to false, because ollamaGenerate waits for
    // one complete reply.
    EXPECT_EQ(first, (QJsonObject{{QStringLiteral("model"), QStringLiteral("gemma3:4b")},
                                  {QStringLiteral("prompt"), QStringLiteral("prompt uno")},
                                  {QStringLiteral("stream"), false},
                                  {QStringLiteral("keep_alive"), QStringLiteral("60m")},
                                  {QStringLiteral("options"), QJsonObject{{QStringLiteral("temperature"), 0.1}}}}));
    EXPECT_EQ(QJsonDocument::fromJson(received[1].body).object().value(QStringLiteral("model")).toString(),
              QStringLiteral("qwen2.5:7b"));
    EXPECT_EQ(received[0].headers.value("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(received[0].headers.contains("authorization"));
    EXPECT_EQ(QJsonDocument::fromJson(OllamaClient::warmUpBody(UserDefaults::standard())).object(),
              (QJsonObject{{QStringLiteral("model"), QStringLiteral("qwen2.5:7b")},
                           {QStringLiteral("keep_alive"), QStringLiteral("60m")}}));
    // The request built by ollamaRequest asks for a stream instead, the one used when text is
    // delivered piece by piece.
    EXPECT_EQ(QJsonDocument::fromJson(OllamaClient::ollamaRequest(env(), QStringLiteral("x")).body)
                  .object()
                  .value(QStringLiteral("stream")),
        QJsonValue(true));
}

TEST_F(CloudCleanupTest, OllamaThatStaysSilentTimesOut)
{
    // Shortens only the generate limit and keeps the others. The reply takes 2000 ms against 500
    // ms, so the call gives up first.
    EngineTimeouts timeouts = env().limits;
    timeouts.ollamaGenerate = std::chrono::milliseconds(500);
    env().limits = timeouts;
    // Captures nothing, so a handler still sleeping after the client has given up touches no local
    // variable of the test.
    backend.post("/api/generate", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        respondJson(response, R"({"response":"tardi"})");
    });
    startBackend();
    EXPECT_FALSE(OllamaClient::ollamaGenerate(env(), QStringLiteral("p")).has_value());
}
