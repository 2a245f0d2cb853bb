#include "BridgeTestSupport.h"

#include "agent/bridge/AgentSummaryClient.h"
#include "agent/bridge/HttpAgentSummaryTransport.h"
#include "support/AgentSummaryStandIn.h"
#include "support/BackendProcess.h"
#include "support/FakeAgentSummaryContext.h"
#include "support/LogLines.h"
#include "support/ChatModelStandIn.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
class AgentSummaryClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start());
        client.apiBaseURL = standIn.baseUrl();
        client.clock = &clock;
    }
    // Leaves tool, options and language empty, in that order; the language then comes from the
    // context.
    AgentSummaryRequest done(const QString& text) { return { AgentSummaryKind::done, text, {}, {}, {} }; }
    AgentSummaryStandIn standIn;
    std::shared_ptr<FakeAgentSummaryContext> context = FakeAgentSummaryContext::make(QStringLiteral("tok"), QStringLiteral("en"));
    std::shared_ptr<const AgentSummaryTransport> http = std::make_shared<HttpAgentSummaryTransport>();
    AgentSummaryClient client { context, http };
    ManualClock clock;
};
} // namespace

TEST_F(AgentSummaryClientTest, OverlappingRequestsShareOneCallAndBothGetTheBetterText)
{
    // The last field holds the reply back until release(), which keeps the first call in flight
    // while the second request arrives.
    standIn.enqueue({ 200, R"({"summary":"**Parser** updated, tests green"})", true });
    QStringList first, second;
    const auto task1 = client.fetchAgentSummary(
        done(QStringLiteral("I updated the parser. All tests pass.")), [&](const QString& t) { first.append(t); });
    const auto task2 = client.fetchAgentSummary(
        done(QStringLiteral("I updated the parser. All tests pass.")), [&](const QString& t) { second.append(t); });
    // Equal handles show that the second request joined the first call.
    EXPECT_EQ(task1, task2);
    // The local line is there before the event loop has run, so callers can show something without
    // waiting for the network.
    EXPECT_EQ(first, QStringList { QStringLiteral("I updated the parser. All tests pass.") });
    EXPECT_EQ(second, first);
    standIn.release();
    ASSERT_TRUE(pumpUntil([&] { return first.size() == 2 && second.size() == 2; }));
    // The server's text is tidied before it is shown: the emphasis marks go and a full stop is
    // added.
    EXPECT_EQ(first.last(), QStringLiteral("Parser updated, tests green."));
    EXPECT_EQ(second.last(), first.last());
    EXPECT_EQ(standIn.requests(), 1);

    const auto sent = standIn.received().first();
    EXPECT_EQ(sent.headers.value("authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(sent.headers.value("content-type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value("kind").toString(), QStringLiteral("done"));
    EXPECT_EQ(body.value("lang").toString(), QStringLiteral("en"));
    // An empty tool is left out of the body altogether, not sent as an empty value.
    EXPECT_FALSE(body.contains("tool"));

    // Now cached: answered at once, nothing sent.
    QStringList again;
    // No handle comes back for a cached answer. The callback runs once, with the better text
    // straight away and no local line before it.
    EXPECT_FALSE(client.fetchAgentSummary(
        done(QStringLiteral("I updated the parser. All tests pass.")), [&](const QString& t) { again.append(t); }));
    EXPECT_EQ(again, QStringList { first.last() });
}

TEST_F(AgentSummaryClientTest, StatusesDecideCachingAndCooldowns)
{
    // Each row gives a reply and its effect. Summaries, 400 and 413 are cached, since asking again
    // with the same text would not help; 500 or a reply without a summary leaves nothing behind,
    // so a later request may try again. 401 and 429 start a cooldown, and for 429 the error in the
    // body picks its length: 3600 seconds for daily_cap, 60 for the other error.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool cachedAfter;
        int cooldownSeconds;
    } rows[] = {
        { "same as local", 200, R"({"summary":"Local text."})", true, 0 },
        { "fallback", 200, R"({"summary":"Other","fallback":true})", true, 0 },
        { "bad request", 400, R"({"error":"bad"})", true, 0 },
        { "too large", 413, "", true, 0 },
        { "server error", 500, "", false, 0 },
        { "no summary", 200, R"({"x":1})", false, 0 },
        { "unauthorised", 401, "", false, 300 },
        { "daily cap", 429, R"({"error":"daily_cap"})", false, 3600 },
        { "rate limited", 429, R"({"error":"slow_down"})", false, 60 },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cache and cooldown belong to a client, so a new one keeps a row from affecting the next.
        AgentSummaryClient fresh(context, http);
        fresh.apiBaseURL = standIn.baseUrl();
        fresh.clock = &clock;
        // Cutting to 11 characters leaves exactly "Local text.", which is what the first row's
        // reply must equal to count as no improvement.
        const AgentSummaryRequest request = done(QStringLiteral("Local text. %1").arg(n++).left(11));
        standIn.enqueue({ row.status, row.body, false });
        QStringList calls;
        const int before = standIn.requests();
        ASSERT_TRUE(fresh.fetchAgentSummary(request, [&](const QString& t) { calls.append(t); }));
        // Waits for the call to finish and not for a callback, because none of these replies
        // produces a second one.
        ASSERT_TRUE(pumpUntil([&] { return fresh.inFlightCount() == 0; }));
        EXPECT_EQ(standIn.requests(), before + 1);
        // Holds for the fallback row too: its text differs from the local line, but a reply marked
        // as fallback is not shown.
        EXPECT_EQ(calls.size(), 1) << "no better text, no second call";
        EXPECT_EQ(fresh.cached(fresh.makeKey(request)).has_value(), row.cachedAfter);
        if (row.cooldownSeconds) {
            ASSERT_TRUE(fresh.cooldownUntil());
            // Exact because the manual clock does not move between the reply and this reading.
            EXPECT_EQ(clock.now().secsTo(*fresh.cooldownUntil()), row.cooldownSeconds);
            const int sent = fresh.networkRequests();
            // A different text, so the cache cannot be what answers it: the cooldown alone keeps
            // the request from being sent.
            EXPECT_FALSE(fresh.fetchAgentSummary(done(QStringLiteral("another")), [](const QString&) {}));
            EXPECT_EQ(fresh.networkRequests(), sent);
        }
    }
    clock.advance(std::chrono::seconds(1));
}

TEST_F(AgentSummaryClientTest, PermissionsNeverLeaveTheMachineAndKeysNormalise)
{
    QStringList calls;
    // The permission line is built locally from the tool and the command, so no handle is returned
    // and no request is counted.
    EXPECT_FALSE(client.fetchAgentSummary(
        { AgentSummaryKind::permission, QStringLiteral("rm -rf build"), QStringLiteral("Bash"), {}, {} },
        [&](const QString& t) { calls.append(t); }));
    EXPECT_EQ(calls, QStringList { QStringLiteral("Wants to use Bash: rm -rf build.") });
    EXPECT_EQ(client.networkRequests(), 0);

    // Spaces are trimmed and anything after a hyphen or underscore is dropped, so " en-US "
    // becomes en. An empty or one-letter value falls back to it.
    EXPECT_EQ(AgentSummaryClient::normalizedSummaryLanguage(QStringLiteral(" en-US ")), QStringLiteral("en"));
    EXPECT_EQ(AgentSummaryClient::normalizedSummaryLanguage(QStringLiteral("pt_BR")), QStringLiteral("pt"));
    EXPECT_EQ(AgentSummaryClient::normalizedSummaryLanguage(QStringLiteral("zh-Hant")), QStringLiteral("zh"));
    EXPECT_EQ(AgentSummaryClient::normalizedSummaryLanguage(QString()), QStringLiteral("it"));
    EXPECT_EQ(AgentSummaryClient::normalizedSummaryLanguage(QStringLiteral("x")), QStringLiteral("it"));
    AgentSummaryRequest a = done(QStringLiteral("t"));
    a.lang = QStringLiteral("en-US");
    AgentSummaryRequest b = done(QStringLiteral("t"));
    b.lang = QStringLiteral("en");
    // Keys are built from the normalised language, so regional variants share a cache entry.
    EXPECT_EQ(client.makeKey(a), client.makeKey(b));
    EXPECT_EQ(client.makeKey(a).digest.size(), 32);

    AgentSummaryRequest seven { AgentSummaryKind::question, QStringLiteral("Which?"), {},
        QStringList { "1", "2", "3", "4", "5", "6", "7" }, {} };
    AgentSummaryRequest other = seven;
    (*other.options)[6] = QStringLiteral("other");
    // The key covers all seven options although the body carries six, so two questions that differ
    // in the seventh alone do not share an answer.
    EXPECT_NE(client.makeKey(seven), client.makeKey(other));
    const QJsonObject body
        = QJsonDocument::fromJson(AgentSummaryClient::requestBody(seven, QStringLiteral("en"))).object();
    EXPECT_EQ(body.value("options").toArray().size(), 6);

    // Without a token nothing is sent.
    context->tokenValue = QString();
    EXPECT_FALSE(client.fetchAgentSummary(done(QStringLiteral("x")), [](const QString&) {}));
    EXPECT_EQ(standIn.requests(), 0);
}

TEST_F(AgentSummaryClientTest, ATimeOutCachesNothingAndTheCacheDropsItsOldestKey)
{
    // Shorter than the held reply, so the call ends by timing out.
    client.timeout = 0.2;
    standIn.enqueue({ 200, R"({"summary":"late"})", true });
    ASSERT_TRUE(client.fetchAgentSummary(done(QStringLiteral("Slow one.")), [](const QString&) {}));
    ASSERT_TRUE(pumpUntil([&] { return client.inFlightCount() == 0; }));
    // Lets the late reply go once the client has given up; its text must not reach the cache.
    standIn.release();
    EXPECT_FALSE(client.cached(client.makeKey(done(QStringLiteral("Slow one.")))));
    client.timeout = 6;

    // A 400 is cached without a cooldown, so every round can send and store one new key. Waiting
    // for each call keeps the insertion order equal to the loop order. After 129 keys, 0 has gone
    // while 1 and 128 remain, which fits a limit of 128.
    for (int i = 0; i < 129; ++i) {
        standIn.enqueue({ 400, "{}", false });
        ASSERT_TRUE(client.fetchAgentSummary(done(QStringLiteral("Message %1.").arg(i)), [](const QString&) {}));
        ASSERT_TRUE(pumpUntil([&] { return client.inFlightCount() == 0; }));
        // Proves that the first key was stored, so its absence after the loop means it was
        // dropped.
        if (i == 0) {
            EXPECT_TRUE(client.cached(client.makeKey(done(QStringLiteral("Message 0.")))));
        }
    }
    EXPECT_FALSE(client.cached(client.makeKey(done(QStringLiteral("Message 0.")))));
    EXPECT_TRUE(client.cached(client.makeKey(done(QStringLiteral("Message 1.")))));
    EXPECT_TRUE(client.cached(client.makeKey(done(QStringLiteral("Message 128.")))));
}

// Against the real backend: with a chat service the card gets the service's line; without one the
// route refuses with 501 and the local line stays.
// A client given an account but no way to the backend keeps the local line, and the log says why.
TEST_F(AgentSummaryClientTest, WithoutATransportTheLineStaysLocal)
{
    // Built without a transport, although the context has a token and the address is set. The
    // request must still give its local line.
    AgentSummaryClient local(context);
    local.apiBaseURL = standIn.baseUrl();
    // Taken before the request, so that the wait below looks for a line logged from here on.
    const LogMark mark;
    QStringList lines;
    local.fetchAgentSummary(done(QStringLiteral("Local text.")), [&](const QString& t) { lines.append(t); });
    ASSERT_TRUE(pumpUntil([&] { return local.inFlightCount() == 0; }));
    EXPECT_EQ(lines, QStringList { QStringLiteral("Local text.") });
    EXPECT_EQ(standIn.requests(), 0);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("AGENT riassunti: nessuna via verso il server")));
}

// Runs the same request twice, with and without a chat service configured, against a newly started
// backend each time.
TEST(AgentSummaryBackendTest, TheBackendForwardsToItsChatServiceOrRefuses)
{
    for (const bool withModel : { true, false }) {
        SCOPED_TRACE(withModel);
        ChatModelStandIn model;
        ASSERT_TRUE(model.start());
        model.answer(QStringLiteral("Parser rifatto, test verdi\nsecond line"));
        BackendProcess backend;
        if (withModel)
            backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl() });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        const QString token = backend.signUp(QStringLiteral("summary@example.com"));
        ASSERT_FALSE(token.isEmpty());

        AgentSummaryClient client(
            FakeAgentSummaryContext::make(token, QStringLiteral("it")), std::make_shared<HttpAgentSummaryTransport>());
        ManualClock clock;
        client.clock = &clock;
        client.apiBaseURL = backend.baseUrl().toString();
        QStringList lines;
        const QString text = QStringLiteral("I rewrote the parser and every test passes now.");
        const auto task = client.fetchAgentSummary(
            { AgentSummaryKind::done, text, {}, {}, {} }, [&](const QString& line) { lines.append(line); });
        ASSERT_TRUE(task);
        // Works for both rounds, since a refused request ends without a second line to wait for.
        ASSERT_TRUE(pumpUntil([&] { return client.inFlightCount() == 0; }));
        if (withModel) {
            ASSERT_EQ(lines.size(), 2);
            // Of the model's two lines the first is kept, and it gains a full stop. The local line
            // came before it, which makes two callbacks.
            EXPECT_EQ(lines.last(), QStringLiteral("Parser rifatto, test verdi."));
            ASSERT_FALSE(model.requests().isEmpty());
            EXPECT_TRUE(model.lastMessage().contains(text));
        } else {
            EXPECT_EQ(lines.size(), 1) << "the local line stays";
            EXPECT_TRUE(model.requests().isEmpty());
        }
    }
}
