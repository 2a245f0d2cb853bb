#include "core/SettingsKeys.h"
#include "connectors/AuthorizedGet.h"
#include "connectors/ConnectorTerms.h"
#include "connectors/ConnectorsClient.h"
#include "connectors/McpTypes.h"

#include "core/AccountScope.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

TEST(ConnectorsClient, ReturnLinkErrorsAndProviderSegments)
{
    // The presence of the key decides, not its value: error alone and error= both count, while
    // Error does not because the match is case-sensitive. The last row has an empty host and the
    // name in the path, and its query is read all the same.
    const struct {
        const char* url;
        bool error;
    } rows[] = {
        { "quenvale://connector-ok?error=denied", true },
        { "quenvale://connector-ok?error", true },
        { "quenvale://connector-ok?Error=x", false },
        { "quenvale://connector-ok", false },
        { "quenvale:///connector-ok?ok=1&error=", true },
    };
    for (const auto& row : rows)
        EXPECT_EQ(connectorReturnHasError(QUrl(QString::fromUtf8(row.url))), row.error) << row.url;
    EXPECT_EQ(ConnectorsClient::providerPathSegment(QStringLiteral("google")), QStringLiteral("google"));
    // Encoding the slashes keeps the whole name in one segment. Dots are left alone, which is
    // harmless while other text shares the segment.
    EXPECT_EQ(ConnectorsClient::providerPathSegment(QStringLiteral("../auth/me")), QStringLiteral("..%2Fauth%2Fme"));
    EXPECT_EQ(ConnectorsClient::providerPathSegment(QStringLiteral("a b?c#")), QStringLiteral("a%20b%3Fc%23"));
    // Two dots have nothing to encode and would still mean the parent path, and an empty name
    // would leave no segment at all, so neither yields a usable one.
    EXPECT_EQ(ConnectorsClient::providerPathSegment(QStringLiteral("..")), std::nullopt);
    EXPECT_EQ(ConnectorsClient::providerPathSegment(QString()), std::nullopt);
}

TEST(ConnectorsClient, StartAndDisconnectStatuses)
{
    StandInServer server;
    // The handlers hold status and body by reference and read them at each request, so a change
    // here sets the next answer without restarting the server.
    int status = 200;
    QByteArray body = R"({"url":"https://provider.example/auth?x=1"})";
    server.post(R"(/api/connectors/([^/]+)/start)",
        [&](const httplib::Request&, httplib::Response& response) { respondJson(response, body, status); });
    server.del(R"(/api/connectors/([^/]+))",
        [&](const httplib::Request&, httplib::Response& response) { response.status = status; });
    ASSERT_TRUE(server.start());
    const QUrl base(server.baseUrl());
    // std::get throws if the result holds a Failure, so this checks the outcome as well as the
    // address.
    EXPECT_EQ(std::get<QUrl>(ConnectorsClient::startURL(base, QStringLiteral("google"), QStringLiteral("t"))),
        QUrl(QStringLiteral("https://provider.example/auth?x=1")));
    // 401 and 503 have failures of their own. A plain 500 and a 200 whose body lacks url both end
    // as network, so a success status alone is not enough.
    const struct {
        int status;
        QByteArray body;
        ConnectorsClient::Failure failure;
    } rows[] = {
        { 401, "{}", ConnectorsClient::Failure::unauthorized },
        { 503, "{}", ConnectorsClient::Failure::notConfigured },
        { 500, "{}", ConnectorsClient::Failure::network },
        { 200, R"({"link":"x"})", ConnectorsClient::Failure::network },
    };
    for (const auto& row : rows) {
        status = row.status;
        body = row.body;
        EXPECT_EQ(std::get<ConnectorsClient::Failure>(
                      ConnectorsClient::startURL(base, QStringLiteral("google"), QStringLiteral("t"))),
            row.failure)
            << row.status;
    }
    // A provider name never reaches another path of the server: it travels as one encoded segment
    // (the server decodes it), where dot segments would otherwise be resolved away by the client.
    (void)ConnectorsClient::startURL(base, QStringLiteral("x/../../auth"), QStringLiteral("t"));
    // The path is recorded after decoding. With plain slashes the client would have resolved the
    // dots and asked for /api/auth/start. The answer itself is ignored, since only the path
    // received matters.
    EXPECT_EQ(server.received().last().path, QByteArray("/api/connectors/x/../../auth/start"));
    status = 204;
    EXPECT_TRUE(ConnectorsClient::disconnect(base, QStringLiteral("google"), QStringLiteral("t")));
    // Only the status tells the two calls apart: 204 means disconnected, 404 does not.
    status = 404;
    EXPECT_FALSE(ConnectorsClient::disconnect(base, QStringLiteral("google"), QStringLiteral("t")));
    EXPECT_EQ(server.received().last().headers.value("authorization"), QByteArray("Bearer t"));
}

TEST(ConnectorsClient, StrictDecodersAndTheAuthorizedGets)
{
    // This entry lacks account and needs_reconnect, and the whole reply is refused, not just the
    // entry. With both present it decodes, and a null account becomes an absent one.
    EXPECT_FALSE(ConnectorsClient::decodeConnectors(
        R"({"connectors":[{"provider":"g","name":"G","connected":true,"configured":true}],"terms":1})"));
    const auto ok = ConnectorsClient::decodeConnectors(
        R"({"connectors":[{"provider":"g","name":"G","connected":true,"configured":true,"account":null,"needs_reconnect":false}],"terms":1})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->connectors.first().account, std::nullopt);

    StandInServer server;
    // The body is a valid status, so the 201 is the only ground for refusing it.
    server.get("/api/mcp/status", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"sync_enabled":true,"synced_dictations":3,"pending_terms":1,"clients":[]})", 201);
    });
    // The route matches the path alone, so the request with ?refresh=1 lands here too.
    server.get("/api/connectors/terms", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"terms":[{"term":"Zylo","kind":"name","provider":"g","weight":1}]})");
    });
    ASSERT_TRUE(server.start());
    const QUrl base(server.baseUrl());
    EXPECT_EQ(authorizedGetMCPStatus(base, QStringLiteral("/api/mcp/status"), QStringLiteral("t")), std::nullopt)
        << "only 200 counts";
    const auto terms = authorizedGetConnectorTerms(base, QStringLiteral("/api/connectors/terms?refresh=1"), QString());
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->first().term, QStringLiteral("Zylo"));
    // The header goes out even with an empty token (the server trims its trailing blank).
    EXPECT_EQ(server.received().last().headers.value("authorization").trimmed(), QByteArray("Bearer"));
    // Nothing is expected to listen on port 1, so this stands for an unreachable server: the
    // result is empty, as it is for a wrong status.
    EXPECT_EQ(authorizedGetConnectors(
                  QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("/api/connectors"), QStringLiteral("t")),
        std::nullopt);
}

TEST(McpTypes, ProductNamesAndGroupedApps)
{
    using ConnectorsClient::MCPClient;
    // claude-ai and Claude have one product name and merge into one app that keeps both ids in
    // order. Of the times 100 and 50 the smaller stays, and the only known last one, 300, is taken
    // over from the second client.
    const auto apps
        = ConnectorsClient::groupApps({ MCPClient { QStringLiteral("a"), QStringLiteral("claude-ai"), 100, {} },
            MCPClient { QStringLiteral("b"), QStringLiteral("Claude"), 50, 300 },
            MCPClient { QStringLiteral("c"), QStringLiteral("ChatGPT"), 200, {} } });
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0],
        (ConnectorsClient::MCPApp { QStringLiteral("Claude"), { QStringLiteral("a"), QStringLiteral("b") }, 50, 300 }));
    EXPECT_EQ(apps[1], (ConnectorsClient::MCPApp { QStringLiteral("ChatGPT"), { QStringLiteral("c") }, 200, {} }));
    // Unknown names are grouped too when they differ only in case and separator; the first
    // spelling met is the one shown.
    const auto mine = ConnectorsClient::groupApps({ MCPClient { QStringLiteral("1"), QStringLiteral("My Tool"), 1, {} },
        MCPClient { QStringLiteral("2"), QStringLiteral("my-tool"), 1, {} } });
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].name, QStringLiteral("My Tool"));
    // A known client name maps to its product, while a name outside the mapping comes back
    // unchanged.
    EXPECT_EQ(ConnectorsClient::productName(QStringLiteral("claude_cli")), QStringLiteral("Claude Code"));
    EXPECT_EQ(ConnectorsClient::productName(QStringLiteral("Claude Code CLI")), QStringLiteral("Claude Code CLI"));
    EXPECT_TRUE(ConnectorsClient::groupApps({}).isEmpty());

    // An optional field of the wrong type, a number for source, counts as absent and the term
    // survives. A missing required field, as in the next reply, refuses the whole inbox.
    const auto inbox = ConnectorsClient::decodeInbox(R"({"terms":[{"id":"1","term":"Zylo","source":5}]})");
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->first().source, std::nullopt);
    EXPECT_FALSE(ConnectorsClient::decodeInbox(R"({"terms":[{"id":"1"}]})"));
    EXPECT_TRUE(ConnectorsClient::decodeMCPStatus(
        R"({"sync_enabled":false,"synced_dictations":0,"pending_terms":0,"clients":[]})"));
    // The same status as before without pending_terms: a missing count is not read as zero.
    EXPECT_FALSE(ConnectorsClient::decodeMCPStatus(R"({"sync_enabled":false,"synced_dictations":0,"clients":[]})"));
    // An absent app leaves its key out of the upload instead of sending null.
    EXPECT_FALSE(ConnectorsClient::encodeUpload(
        { { QStringLiteral("x"), 1.5, QStringLiteral("t"), std::nullopt, 1, QStringLiteral("d") } })
                     .contains("\"app\""));
    // With nothing to send the calls succeed without needing the server: this address would make a
    // real request fail.
    EXPECT_TRUE(
        ConnectorsClient::uploadDictations(QUrl(QStringLiteral("http://127.0.0.1:1")), {}, QStringLiteral("t")));
    EXPECT_TRUE(ConnectorsClient::ackVocab(QUrl(QStringLiteral("http://127.0.0.1:1")), {}, QStringLiteral("t")));
}

// Replaces the network with a canned reply and counts how often it is asked for, which is how the
// tests tell a skipped refresh from one that ran.
class ConnectorTermsTest : public ::testing::Test {
protected:
    // Declared before defaults, whose initializer needs the path; members are built in this order
    // and destroyed in reverse, so the directory outlives the settings.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    // No value stands for a failed request and an empty list for a successful one without terms;
    // the refresh treats the two differently.
    std::optional<QList<ConnectorsClient::Term>> reply;
    int fetches = 0;
    ConnectorTerms::Fetch fetch = [this](const QString&, bool) {
        ++fetches;
        return reply;
    };
    static ConnectorsClient::Term term(const QString& text)
    {
        return { text, QStringLiteral("name"), QStringLiteral("g"), 1 };
    }
    // The executor runs the work at once, so the fetch and any storing are over when this returns.
    // Passing now lets a test move hours ahead without waiting.
    void refreshNow(bool force, const QDateTime& now = QDateTime::currentDateTimeUtc())
    {
        ConnectorTerms::refreshConnectorTermsIfDue(
            force, defaults, QStringLiteral("t"), fetch, [](std::function<void()> fn) { fn(); }, now);
    }
};

TEST_F(ConnectorTermsTest, BiasTermsSkipBlanksAndExcludedAndStopAtTheLimit)
{
    writeSetting(defaults, SettingsKeys::connectorTerms,
        QStringList { QStringLiteral("Acme Corp"), QStringLiteral("Zylo"), QStringLiteral("acme"),
            QStringLiteral("Brontex"), QStringLiteral("Qarto"), QStringLiteral("Vemla"), QStringLiteral("Orbis") });
    // Acme Corp is skipped for its blank and Zylo because zylo is excluded whatever its case.
    // Skipped terms do not use up the limit, so acme, Brontex, Qarto and Vemla make the four and
    // Orbis is left out.
    EXPECT_EQ(ConnectorTerms::connectorBiasTerms({ QStringLiteral("zylo") }, 4, defaults),
        (QStringList {
            QStringLiteral("acme"), QStringLiteral("Brontex"), QStringLiteral("Qarto"), QStringLiteral("Vemla") }));
    EXPECT_TRUE(ConnectorTerms::connectorBiasTerms({}, 0, defaults).isEmpty());
    // The switch stops both sides: stored terms are no longer offered, and new ones are no longer
    // fetched.
    writeSetting(defaults, SettingsKeys::connectorBias, false);
    EXPECT_TRUE(ConnectorTerms::connectorBiasTerms({}, 4, defaults).isEmpty());
    reply = QList<ConnectorsClient::Term> { term(QStringLiteral("X")) };
    refreshNow(true);
    EXPECT_EQ(fetches, 0) << "switched off, even a forced refresh does nothing";
}

TEST_F(ConnectorTermsTest, ScheduleAndFailures)
{
    reply = QList<ConnectorsClient::Term> { term(QStringLiteral("Zylo")), term(QStringLiteral("Zylo")) };
    // With no earlier refresh on record it is due at once, even unforced. The repeated term is
    // stored twice, as received.
    refreshNow(false);
    EXPECT_EQ(ConnectorTerms::storedConnectorTerms(defaults),
        (QStringList { QStringLiteral("Zylo"), QStringLiteral("Zylo") }));
    const QDateTime stamped = *ConnectorTerms::connectorTermsUpdatedAt(defaults);
    // The interval is 21600 seconds, six hours, and its end is included: one second earlier the
    // count stays at 1, at exactly six hours it becomes 2.
    refreshNow(false, stamped.addSecs(21599));
    EXPECT_EQ(fetches, 1);
    refreshNow(false, stamped.addSecs(21600));
    EXPECT_EQ(fetches, 2);

    // A failed request keeps the stored terms, forced or not; a forced empty reply empties them.
    reply.reset();
    // Taken before the refreshes, because since() is used to look only at what is logged after
    // this point.
    LogMark mark;
    refreshNow(true);
    EXPECT_EQ(ConnectorTerms::storedConnectorTerms(defaults).size(), 2);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("connettori: termini non ricevuti, tengo quelli salvati")));
    // The same empty reply is set for both calls: the unforced one leaves the two terms in place,
    // the forced one clears them.
    reply = QList<ConnectorsClient::Term> {};
    refreshNow(false, stamped.addSecs(30000));
    EXPECT_EQ(ConnectorTerms::storedConnectorTerms(defaults).size(), 2);
    refreshNow(true);
    EXPECT_TRUE(ConnectorTerms::storedConnectorTerms(defaults).isEmpty());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("connettori: 0 termini aggiornati per il bias della dettatura")));

    // Signed out: nothing.
    const int before = fetches;
    // No token means no account to ask for, and forcing does not get past that.
    ConnectorTerms::refreshConnectorTermsIfDue(
        true, defaults, std::nullopt, fetch, [](std::function<void()> fn) { fn(); });
    EXPECT_EQ(fetches, before);
}

TEST_F(ConnectorTermsTest, AnAccountSwitchDuringTheRequestDropsTheTerms)
{
    reply = QList<ConnectorsClient::Term> { term(QStringLiteral("Zylo")) };
    // The scope is read before the request, as a caller would, so the refresh can compare it with
    // the one in force when the reply arrives.
    const QString scope = currentAccountScope(defaults);
    // Changes the account inside the fetch, which puts the switch exactly between sending the
    // request and storing its reply.
    ConnectorTerms::Fetch switching = [this](const QString&, bool) {
        writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("someone-else"));
        return reply;
    };
    LogMark mark;
    ConnectorTerms::refreshConnectorTerms(QStringLiteral("t"), true, scope, defaults, switching);
    EXPECT_TRUE(
        mark.since().contains(QStringLiteral("connettori: scope cambiato durante il refresh, termini scartati")));
    EXPECT_TRUE(ConnectorTerms::storedConnectorTerms(defaults).isEmpty());
    // Back to the first account: the dropped terms must not have been stored under either one.
    removeSetting(defaults, SettingsKeys::authUserId);
    EXPECT_TRUE(ConnectorTerms::storedConnectorTerms(defaults).isEmpty());
}

// The connect flow on the real backend, through a stand-in provider page that ends with the return link.
TEST(ConnectorsBackend, ConnectListTermsAndDisconnect)
{
    StandInServer providerPage;
    QString backendBase;
    providerPage.get("/signin", [&backendBase](const httplib::Request& request, httplib::Response& response) {
        // The provider's page signs the user in and sends the browser to the backend's callback.
        response.status = 302;
        // The state goes back as it came, so the backend can match the callback to the start
        // request. Both values go into one arg call, which fills the places in a single pass, so a
        // percent sign in the first is not taken for a place.
        response.set_header("Location",
            (backendBase
                + QStringLiteral("/api/connectors/%1/callback?state=%2&account=anna@corp&terms=Zylo,Brontex Labs")
                      .arg(QString::fromStdString(request.get_param_value("provider")),
                          QString::fromStdString(request.get_param_value("state"))))
                .toStdString());
    });
    ASSERT_TRUE(providerPage.start());
    BackendProcess backend;
    backend.setExtraArguments(
        { QStringLiteral("--connector-page"), providerPage.baseUrl() + QStringLiteral("/signin") });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    backendBase = backend.baseUrl().toString();
    const QString token = backend.signUp(QStringLiteral("terms@example.com"));
    ASSERT_FALSE(token.isEmpty());

    const auto start = ConnectorsClient::startURL(backend.baseUrl(), QStringLiteral("notion"), token);
    ASSERT_TRUE(std::holds_alternative<QUrl>(start));
    // The browser: the provider page, then the callback, which ends on the program's return link.
    HttpRequest browse;
    browse.url = std::get<QUrl>(start);
    QUrl returned;
    // Redirects are followed by hand, since the last one has the program's own scheme and cannot
    // be fetched over HTTP. Two hops are expected, page to callback and callback to return link;
    // the limit of 3 keeps a redirect loop from hanging the test.
    for (int hop = 0; hop < 3 && returned.scheme() != QStringLiteral("quenvale"); ++hop) {
        const HttpResult step = HttpClient::perform(browse);
        ASSERT_EQ(step.response.status, 302);
        returned = QUrl(QString::fromUtf8(step.response.headers.value("location")));
        browse.url = returned;
    }
    EXPECT_EQ(returned.host(), QStringLiteral("connector-ok"));
    EXPECT_FALSE(connectorReturnHasError(returned));

    const auto list = authorizedGetConnectors(backend.baseUrl(), QStringLiteral("/api/connectors"), token);
    ASSERT_TRUE(list);
    // The callback's list is split at the comma only, so Zylo and Brontex Labs make two.
    EXPECT_EQ(list->terms, 2);
    const auto notion = std::find_if(list->connectors.begin(), list->connectors.end(),
        [](const auto& c) { return c.provider == QStringLiteral("notion"); });
    ASSERT_NE(notion, list->connectors.end());
    EXPECT_TRUE(notion->connected);
    EXPECT_EQ(notion->account, QStringLiteral("anna@corp"));

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // The real fetch this time, so the terms travel from the callback through the backend into the
    // local settings.
    ConnectorTerms::refreshConnectorTermsIfDue(true, defaults, token,
        ConnectorTerms::fetchFromBackend(backend.baseUrl()), [](std::function<void()> fn) { fn(); });
    EXPECT_EQ(ConnectorTerms::storedConnectorTerms(defaults),
        (QStringList { QStringLiteral("Zylo"), QStringLiteral("Brontex Labs") }));
    // Both terms are stored, but Brontex Labs contains a blank and is not offered for the bias.
    EXPECT_EQ(ConnectorTerms::connectorBiasTerms({}, 4, defaults), QStringList { QStringLiteral("Zylo") });

    EXPECT_TRUE(ConnectorsClient::disconnect(backend.baseUrl(), QStringLiteral("notion"), token));
    // A second disconnect finds nothing left to remove and reports failure. The terms went with
    // the connector, so the count is back to 0.
    EXPECT_FALSE(ConnectorsClient::disconnect(backend.baseUrl(), QStringLiteral("notion"), token));
    EXPECT_EQ(authorizedGetConnectors(backend.baseUrl(), QStringLiteral("/api/connectors"), token)->terms, 0);

    // Without a provider page nothing is set up.
    BackendProcess bare;
    ASSERT_TRUE(bare.start());
    const QString other = bare.signUp(QStringLiteral("bare@example.com"));
    // The backend was started without --connector-page, and the client reports that as
    // notConfigured instead of a general network failure.
    EXPECT_EQ(std::get<ConnectorsClient::Failure>(
                  ConnectorsClient::startURL(bare.baseUrl(), QStringLiteral("notion"), other)),
        ConnectorsClient::Failure::notConfigured);
}

} // namespace
