/*
 * Checks how local dictations go up to the backend and how terms and snippets left in its inbox
 * come down into the dictionary and the snippets file. The first cases call the selection and
 * inbox functions directly, on built records and temporary files. The gate and round cases then
 * run against a scripted local server, two of them changing the account in the middle of a
 * request, and the last ones use the real backend with a Node client. CaseSources hands the sync
 * its token, history and snippets path through replaceable functions, and Services joins those to
 * a base address and a settings store. What the lambdas and Services point to must outlive the
 * gate or round that uses it.
 */
#include "core/SettingsKeys.h"
#include "connectors/McpSync.h"

#include "connectors/AuthorizedGet.h"

#include "core/AccountScope.h"
#include "core/SnippetsFile.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace {

using ConnectorsClient::PendingTerm;

// What a case lets the sync read: a signed-in token, no dictations and the system clock unless it says otherwise.
struct CaseSources final : MCPSyncSources {
    // A case replaces these functions instead of deriving a new type. The token default is
    // present, so a case that leaves it alone counts as signed in.
    std::function<std::optional<QString>()> readToken = [] { return std::optional<QString>(QStringLiteral("t")); };
    std::function<std::vector<TranscriptionRecord>()> readHistory = [] { return std::vector<TranscriptionRecord> {}; };
    // No default here: calling an empty std::function throws std::bad_function_call, so a case
    // whose round gets as far as the snippets has to set it.
    std::function<QString(const QString& scope)> readSnippetsPath;

    std::optional<QString> token() override { return readToken(); }
    std::vector<TranscriptionRecord> history() override { return readHistory(); }
    QString snippetsPath(const QString& scope) override { return readSnippetsPath(scope); }
    // The real clock, so cases that go through the sources must date their dictations relative to
    // the present; a fixed date would sooner or later fall out of the one-week window.
    QDateTime now() override { return QDateTime::currentDateTimeUtc(); }
};

// The same text goes into both text arguments, so comparisons on finalText need not care which of
// the two it came from.
TranscriptionRecord dictation(const QDateTime& at, const QString& text)
{
    return TranscriptionRecord::make(at, text, text, QStringLiteral("org.gnome.TextEditor"));
}

TEST(McpSyncSelection, NewestTwoHundredAfterTheMarkOrTheLastWeek)
{
    // A fixed moment, handed to the selection as an argument, makes the ages below exact to the
    // second.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    std::vector<TranscriptionRecord> records;
    // One record per second, oldest first, from 1000 to 751 seconds before now. All are later than
    // the mark at 2000 seconds before now, so only the limit of 200 cuts: 250 - 200 = 50 drops
    // "testo 0" to "testo 49". The result keeps the oldest-first order, with "testo 50" in front
    // and "testo 249" at the back.
    for (int i = 0; i < 250; ++i)
        records.push_back(dictation(now.addSecs(-1000 + i), QStringLiteral("testo %1").arg(i)));
    const auto selected = MCPSync::pendingDictations(records, now.addSecs(-2000), now);
    ASSERT_EQ(selected.size(), 200u);
    EXPECT_EQ(selected.front().finalText, QStringLiteral("testo 50"));
    EXPECT_EQ(selected.back().finalText, QStringLiteral("testo 249"));

    // Without a mark the window is 7 x 86400 = 604800 seconds and its far end is excluded: a
    // dictation exactly that old is left out, one a second younger is taken. The third is recent
    // enough but has only blanks for text, so it is dropped for that reason alone.
    const std::vector<TranscriptionRecord> edge { dictation(now.addSecs(-604800), QStringLiteral("vecchio")),
        dictation(now.addSecs(-604799), QStringLiteral("giovane")),
        dictation(now.addSecs(-5), QStringLiteral(" \n ")) };
    const auto week = MCPSync::pendingDictations(edge, std::nullopt, now);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week.front().finalText, QStringLiteral("giovane"));
    // The mark equals the timestamp of "giovane". Only strictly later dictations count, so with
    // the older one behind the mark and the blank one dropped, nothing remains.
    EXPECT_TRUE(MCPSync::pendingDictations(edge, now.addSecs(-604799), now).empty())
        << "the mark itself is not sent again";

    // The upload id follows from the record's content: a second record built from the same time
    // and text gets the same id. A dictation sent twice therefore carries one identity, not two.
    const auto uploads = MCPSync::makeUploads({ edge[1] }, QStringLiteral("mac-x"));
    EXPECT_EQ(uploads.first().id, MCPSync::dictationUploadID(edge[1]));
    EXPECT_EQ(uploads.first().id, MCPSync::dictationUploadID(dictation(edge[1].timestamp, QStringLiteral("giovane"))));
    EXPECT_TRUE(uploads.first().id.startsWith(QLatin1Char('d')));
    EXPECT_EQ(uploads.first().words, 1);
}

class McpInboxTest : public ::testing::Test {
protected:
    // Must stay the first member. The store and the snippets path are built from it in declaration
    // order, and it is destroyed after them, so the folder outlives the store that writes into it.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    QString snippets = dir.filePath(QStringLiteral("snippets.json"));
    // The scope of a store that holds neither a user id nor an e-mail. None of these cases writes
    // one, so the terms are addressed to the account the stores are in.
    const QString anon = QStringLiteral("anon");
    // A term without a kind is meant for the dictionary; a snippet needs both the kind and a body.
    // The id is built from the text, so different texts get different ids.
    static PendingTerm term(
        const QString& text, std::optional<QString> kind = std::nullopt, std::optional<QString> body = std::nullopt)
    {
        return { QStringLiteral("id-") + text, text, std::nullopt, std::move(kind), std::move(body) };
    }
};

TEST_F(McpInboxTest, TermsAreTrimmedDeduplicatedAndLimited)
{
    // Padding, a blank line and a tab are stored on purpose, to show below what a rewrite does
    // with them.
    setDictionaryText(QStringLiteral("  Zylo\n\n\tGitLab "), defaults);
    // " zylo " is trimmed and matches the stored "Zylo" whatever the case. "KUBERNETES" repeats a
    // term of the same batch, so the first spelling wins. The limit is 64 characters: 65 are
    // refused, 64 are accepted.
    const auto added
        = MCPSync::addInboxTerms({ QStringLiteral(" zylo "), QStringLiteral("Kubernetes"), QStringLiteral("KUBERNETES"),
                                     QString(65, QLatin1Char('x')), QString(64, QLatin1Char('y')) },
            anon, defaults);
    EXPECT_EQ(added, (QStringList { QStringLiteral("Kubernetes"), QString(64, QLatin1Char('y')) }));
    // Adding a term rewrites the whole dictionary from its trimmed, non-blank lines, joined by
    // single line breaks with none at the end. The old entries keep their order and the new ones
    // follow.
    EXPECT_EQ(dictionaryText(defaults), QStringLiteral("Zylo\nGitLab\nKubernetes\n") + QString(64, QLatin1Char('y')));
    setDictionaryText(QStringLiteral("  Zylo\n"), defaults);
    // The padding is what gives this check its force: a rewrite with nothing to add would still
    // have tidied "  Zylo\n" into "Zylo".
    EXPECT_TRUE(MCPSync::addInboxTerms({ QStringLiteral("ZYLO") }, anon, defaults).isEmpty());
    EXPECT_EQ(dictionaryText(defaults), QStringLiteral("  Zylo\n")) << "nothing added: the stored text is untouched";
}

TEST_F(McpInboxTest, ADictionaryThatCannotBeWrittenIsReported)
{
    // The settings file's folder is a plain file: no write can succeed, even for root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults unwritable { dir.filePath(QStringLiteral("blocker/defaults.json")) };
    // Starts as true, so the false expected below can only have been set by the call.
    bool written = true;
    // The returned list names the new terms even though the save failed. A caller that looks only
    // at the list would take them for stored; the flag is what tells.
    EXPECT_EQ(MCPSync::addInboxTerms({ QStringLiteral("Kubernetes") }, anon, unwritable, &written),
        QStringList { QStringLiteral("Kubernetes") });
    EXPECT_FALSE(written);
    // The same failure has to come through applyInbox, whose result decides whether a page may be
    // acknowledged.
    EXPECT_FALSE(MCPSync::applyInbox({ term(QStringLiteral("Zylo")) }, anon, unwritable, snippets).written);
    written = true;
    (void)MCPSync::addInboxTerms({ QStringLiteral("Quenvale") }, anon, defaults, &written);
    EXPECT_TRUE(written);
}

TEST_F(McpInboxTest, SnippetsMergeIntoTheTemplateOrTheFileAndAnUnreadableFileIsKept)
{
    // The kind is compared exactly: "Snippet" with a capital is no snippet, so that entry becomes
    // a dictionary term and its body is ignored. The trigger " firma " is trimmed. The snippet
    // with an empty body is dropped and appears in neither list, yet this does not count as a
    // failed write.
    const auto first = MCPSync::applyInbox(
        { term(QStringLiteral("Kubernetes"), QStringLiteral("Snippet"), QStringLiteral("ignored")),
            term(QStringLiteral(" firma "), QStringLiteral("snippet"), QStringLiteral("Anna Rossi")),
            term(QStringLiteral("vuoto"), QStringLiteral("snippet"), QString()) },
        anon, defaults, snippets);
    EXPECT_TRUE(first.written);
    EXPECT_EQ(first.terms, QStringList { QStringLiteral("Kubernetes") });
    EXPECT_EQ(first.triggers, QStringList { QStringLiteral("firma") });
    // No snippets file exists at this point, so the merge starts from the template's entries and
    // the one new trigger makes the size grow by exactly one.
    const Snippets written = loadSnippetsFile(snippets);
    EXPECT_EQ(written.size(), parseSnippetsText(snippetsTemplateText()).size() + 1);
    EXPECT_EQ(written.value(QStringLiteral("firma")), QStringLiteral("Anna Rossi"));

    // A trigger that differs only in case replaces the local one.
    (void)MCPSync::applyInbox({ term(QStringLiteral("FIRMA"), QStringLiteral("snippet"), QStringLiteral("A. R.")) },
        anon, defaults, snippets);
    // The old spelling has to be gone, not just joined by the new one, or the same trigger would
    // be there twice with two different texts.
    const Snippets replaced = loadSnippetsFile(snippets);
    EXPECT_FALSE(replaced.contains(QStringLiteral("firma")));
    EXPECT_EQ(replaced.value(QStringLiteral("FIRMA")), QStringLiteral("A. R."));

    // Leaves JSON that breaks off in the middle, as a hand edit might, in place of the good file.
    QFile broken(snippets);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{ \"firma\": oops");
    broken.close();
    // Entries that cannot be parsed cannot be merged, and writing the template plus the new
    // snippet would wipe out what the user had. The merge gives up and reports it through written.
    const auto refused = MCPSync::applyInbox(
        { term(QStringLiteral("x"), QStringLiteral("snippet"), QStringLiteral("y")) }, anon, defaults, snippets);
    EXPECT_FALSE(refused.written);
    // Compares the raw bytes, since loading the file could not tell an untouched broken file from
    // a replaced one that is also broken.
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), QByteArray("{ \"firma\": oops"));
}

// Without sources nobody counts as signed in: a gate pass and a round reach no backend, and the log says why.
TEST(McpSyncGate, WithoutSourcesNothingIsAskedOfTheBackend)
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    // A user id is stored, so the missing sources are the only reason left for the signedOut
    // outcome.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-a"));
    StandInServer server;
    ASSERT_TRUE(server.start());
    const LogMark mark;
    const MCPSync::Services services { nullptr, QUrl(server.baseUrl()), &defaults };
    EXPECT_EQ(MCPSync::gate(std::nullopt, services), MCPSync::GateOutcome::signedOut);
    // True does not mean that anything was exchanged; the empty request list on the next line is
    // what shows that the backend was left alone.
    EXPECT_TRUE(MCPSync::runRound(services));
    EXPECT_TRUE(server.received().isEmpty());
    EXPECT_TRUE(mark.waitFor(QStringLiteral("sorgenti non collegate, nessun token")));
}

// The account changes while the gate waits for the status: the dictations of the account that was
// signed in are not uploaded under the new one, and its mark is left alone.
TEST(McpSyncGate, AnAccountSwitchDuringTheStatusRequestStopsBeforeTheUpload)
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-a"));
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("a@example.com"));
    // Read before the gate runs, because afterwards the store names the second account and this
    // scope could no longer be asked for.
    const QString first = currentAccountScope(defaults);
    StandInServer server;
    // The handler changes the identity before it sends the reply, so by the time the gate has the
    // status in hand the store already names the other account.
    server.get("/api/mcp/status", [&defaults](const httplib::Request&, httplib::Response& response) {
        writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-b"));
        writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("b@example.com"));
        // The reply allows an upload, with sync enabled and one client connected. Only the account
        // check can then be what stops the gate.
        respondJson(response,
            R"({"sync_enabled":true,"synced_dictations":0,"pending_terms":0,)"
            R"("clients":[{"client_id":"c1","name":"Claude","connected_at":1700000000}]})");
    });
    // Answers with success so that a wrong upload would show up as a POST among the received
    // requests.
    server.post("/api/mcp/dictations",
        [](const httplib::Request&, httplib::Response& response) { respondJson(response, R"({"ok":true})"); });
    ASSERT_TRUE(server.start());
    auto sources = std::make_shared<CaseSources>();
    // One dictation a minute old, with no mark stored, is pending. With an empty history the gate
    // would have nothing to send and the case would prove little.
    sources->readHistory = [] {
        return std::vector<TranscriptionRecord> { dictation(
            QDateTime::currentDateTimeUtc().addSecs(-60), QStringLiteral("Una dettatura di prima.")) };
    };
    sources->readSnippetsPath = [&dir](const QString&) { return dir.filePath(QStringLiteral("snippets.json")); };
    MCPSync::Services services { sources, QUrl(server.baseUrl()), &defaults };
    EXPECT_EQ(MCPSync::gate(std::nullopt, services), MCPSync::GateOutcome::accountChanged);
    EXPECT_EQ(server.count("/api/mcp/status"), 1);
    for (const auto& request : server.received())
        EXPECT_EQ(request.method, QByteArray("GET")) << request.path.toStdString() << " was sent after the switch";
    // The mark is checked for both accounts: here under the first one's key, and below through
    // lastPushedAt, which reads it for the account now signed in.
    EXPECT_FALSE(defaults.contains(scopedKey(SettingsKeys::mcpLastPushedAt.name(), first)));
    EXPECT_EQ(MCPSync::lastPushedAt(defaults), std::nullopt);
}

// The inbox page of one account, fetched while another account signs in, goes to neither and is
// not acknowledged: it stays for its own account's next round.
TEST(McpSyncRound, APageFetchedBeforeAnAccountSwitchIsNeitherAppliedNorAcknowledged)
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-a"));
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("a@example.com"));
    const QString first = currentAccountScope(defaults);
    // The server's handler changes the token while the round reads it through readToken, so both
    // sides take this lock.
    std::mutex tokenLock;
    QString token = QStringLiteral("token-a");
    StandInServer server;
    // The page is requested as the first account, but identity and token both belong to the second
    // before the reply leaves. This is the moment at which the page could land in the wrong
    // dictionary.
    server.get("/api/mcp/vocab", [&](const httplib::Request&, httplib::Response& response) {
        writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-b"));
        writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("b@example.com"));
        {
            std::lock_guard guard(tokenLock);
            token = QStringLiteral("token-b");
        }
        // One term and one snippet, so that both destinations, the dictionary and the snippets
        // file, are put to the test.
        respondJson(response,
            R"({"terms":[{"id":"i1","term":"Kubernetes"},)"
            R"({"id":"i2","term":"firma","kind":"snippet","body":"Anna Rossi"}]})");
    });
    // Would accept the acknowledgement, so a wrong one is counted instead of being lost in an
    // error reply.
    server.post("/api/mcp/vocab/ack",
        [](const httplib::Request&, httplib::Response& response) { respondJson(response, R"({"acked":2})"); });
    // Sync is off and no client is connected, so if the round goes on to ask for the status it
    // finds nothing to upload.
    server.get("/api/mcp/status", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"sync_enabled":false,"synced_dictations":0,"pending_terms":0,"clients":[]})");
    });
    ASSERT_TRUE(server.start());
    auto sources = std::make_shared<CaseSources>();
    sources->readToken = [&] {
        std::lock_guard guard(tokenLock);
        return std::optional<QString>(token);
    };
    // The file is named after the scope, so a snippet written for either account can be told from
    // one written for the other.
    sources->readSnippetsPath = [&dir](const QString& scope) { return dir.filePath(scope + QStringLiteral(".json")); };
    MCPSync::Services services { sources, QUrl(server.baseUrl()), &defaults };
    // Dropping the page still lets the round return true, so only the counts and the files below
    // show what happened to it.
    ASSERT_TRUE(MCPSync::runRound(services));
    EXPECT_EQ(server.count("/api/mcp/vocab"), 1);
    EXPECT_EQ(server.count("/api/mcp/vocab/ack"), 0) << "acknowledged without being applied to its account";
    const QString second = currentAccountScope(defaults);
    // Were the two scopes equal, the loop below would look at one account twice and miss the
    // other.
    ASSERT_NE(first, second);
    for (const QString& scope : { first, second }) {
        // The optional must be empty: no dictionary was ever stored for this scope, not even a
        // blank one.
        EXPECT_FALSE(dictionaryText(scope, defaults)) << scope.toStdString();
        EXPECT_FALSE(QFile::exists(sources->snippetsPath(scope))) << scope.toStdString();
    }
}

// A browser sign-in stands in with the e-mail's scope until the server names the account: a round then
// leaves the inbox alone, so nothing lands in (and is acknowledged from) a scope about to be left.
TEST(McpSyncRound, TheStandInIdentityOfABrowserSignInLeavesTheInboxAlone)
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    // Only the e-mail is stored. The scope made from it differs from the one the same person gets
    // once the user id is known, so terms stored now would be left behind under the old scope.
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("a@example.com"));
    StandInServer server;
    // Offers a term, so a round that did ask for the inbox would have something to apply and the
    // dictionary check would catch it.
    server.get("/api/mcp/vocab", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"terms":[{"id":"i1","term":"Kubernetes"}]})");
    });
    ASSERT_TRUE(server.start());
    auto sources = std::make_shared<CaseSources>();
    sources->readSnippetsPath = [&dir](const QString& scope) { return dir.filePath(scope + QStringLiteral(".json")); };
    const MCPSync::Services services { sources, QUrl(server.baseUrl()), &defaults };
    ASSERT_TRUE(MCPSync::runRound(services));
    // Not even the status is requested: the round ends before its first call and still returns
    // true.
    EXPECT_TRUE(server.received().isEmpty());
    EXPECT_FALSE(dictionaryText(defaults));
}

// The whole loop on the real backend with an outside client of the protocol's official SDK.
class McpRoundTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no case goes on without a backend
    // or a token.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("mcp@example.com"));
        ASSERT_FALSE(token.isEmpty());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Oldest first, all within the last week. The last element is the newest, and the cases
        // below expect it as the stored mark and at the top of the assistant's list.
        history = { dictation(now.addSecs(-300), QStringLiteral("Prima dettatura.")),
            dictation(now.addSecs(-200), QStringLiteral("Seconda dettatura.")),
            dictation(now.addSecs(-100), QStringLiteral("Terza.")) };
        auto sources = std::make_shared<CaseSources>();
        // The lambdas hold this and read the members at each call, so a change to token, history
        // or snippets is seen by the next round.
        sources->readToken = [this] { return std::optional<QString>(token); };
        sources->readHistory = [this] { return history; };
        sources->readSnippetsPath = [this](const QString&) { return snippets; };
        services.sources = sources;
        services.base = backend.baseUrl();
        // A plain pointer to the fixture's store. A case that points it elsewhere has to set it
        // back before that other store goes out of scope.
        services.defaults = &defaults;
    }

    // The outside assistant; its one line of JSON.
    QJsonObject outsideClient(const QString& term, const QString& trigger, const QString& text)
    {
        // QV_SOURCE_DIR has to name the source root, since the script and its node_modules are
        // found from there. The checks are EXPECT and not ASSERT because ASSERT only compiles in
        // functions that return void.
        const QString folder = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/connectors/mcpclient");
        EXPECT_TRUE(QDir(folder + QStringLiteral("/node_modules/@modelcontextprotocol/sdk")).exists())
            << "the MCP SDK is missing: run npm ci --prefix tests/connectors/mcpclient";
        QProcess node;
        node.setWorkingDirectory(folder);
        node.start(QStringLiteral("node"),
            { QStringLiteral("client.mjs"), backend.baseUrl().toString(), token, term, trigger, text });
        EXPECT_TRUE(node.waitForFinished(60000)) << "node did not finish";
        EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
        // Output that is not a JSON object gives an empty one here, so the caller's lookups return
        // defaults and its own expectations fail.
        return QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
    }

    BackendProcess backend;
    QString token;
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    QString snippets = dir.filePath(QStringLiteral("snippets.json"));
    std::vector<TranscriptionRecord> history;
    MCPSync::Services services;
};

TEST_F(McpRoundTest, AnOutsideAssistantReadsTheDictationsAndItsTermsAndSnippetsAreMerged)
{
    LogMark mark;
    // No assistant yet: nothing is uploaded.
    EXPECT_EQ(MCPSync::gate(std::nullopt, services), MCPSync::GateOutcome::noClients);

    // Running the client connects an assistant and leaves one term and one snippet in the inbox,
    // which is what turns noClients into an upload in the next round.
    const QJsonObject first
        = outsideClient(QStringLiteral("Kubernetes"), QStringLiteral("firma"), QStringLiteral("Anna Rossi"));
    EXPECT_EQ(first.value(QStringLiteral("tools")).toArray().size(), 4);
    // A single round does both directions: it applies the inbox and uploads the three dictations,
    // all pending since no mark is stored yet.
    ASSERT_TRUE(MCPSync::runRound(services));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("mcp inbox: 1 termini, 1 snippet applicati")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("MCP sync gate: upload (1 client, 3 da mandare)")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("MCP: 3 dettature sincronizzate")));
    EXPECT_EQ(dictionaryText(defaults), QStringLiteral("Kubernetes"));
    EXPECT_EQ(loadSnippetsFile(snippets).value(QStringLiteral("firma")), QStringLiteral("Anna Rossi"));
    // The mark is the time of the newest dictation sent, not the time of the upload, so one
    // recorded in between is still picked up later.
    EXPECT_EQ(MCPSync::lastPushedAt(defaults), history.back().timestamp);

    // The assistant now reads what was uploaded, newest first, and leaves more.
    const QJsonObject second
        = outsideClient(QStringLiteral("Zylo"), QStringLiteral("saluti"), QStringLiteral("Cari saluti"));
    const QJsonArray listed = second.value(QStringLiteral("dictations")).toArray();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.first().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Terza."));
    // The id the assistant read from the backend equals the one computed locally, so ids survive
    // the trip unchanged.
    EXPECT_EQ(second.value(QStringLiteral("read")).toObject().value(QStringLiteral("id")).toString(),
        MCPSync::dictationUploadID(history.back()));
    ASSERT_TRUE(MCPSync::runRound(services));
    // The second term is added after the first, which stays in place.
    EXPECT_EQ(dictionaryText(defaults), QStringLiteral("Kubernetes\nZylo"));
    EXPECT_EQ(loadSnippetsFile(snippets).value(QStringLiteral("saluti")), QStringLiteral("Cari saluti"));

    // Every page was acknowledged: the inbox is empty, and nothing new is uploaded.
    const auto status = authorizedGetMCPStatus(backend.baseUrl(), QStringLiteral("/api/mcp/status"), token);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->pendingTerms, 0);
    // Still three: the mark kept the second round from sending the same dictations as new ones.
    EXPECT_EQ(status->syncedDictations, 3);
    EXPECT_TRUE(status->syncEnabled);
    ASSERT_EQ(status->clients.size(), 1) << "one connected app, however many sessions it opened";

    // The assistant ends its session: no app is connected any more, and the gate says so again.
    HttpRequest end;
    end.method = "DELETE";
    end.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/mcp"));
    end.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    // The client id from the status serves as the session id to end, so this also shows that the
    // two are the same value.
    end.headers.append({ "Mcp-Session-Id", status->clients.first().clientId.toUtf8() });
    ASSERT_EQ(HttpClient::perform(end).response.status, 200);
    EXPECT_EQ(MCPSync::gate(std::nullopt, services), MCPSync::GateOutcome::noClients);
}

TEST_F(McpRoundTest, APageWhoseSnippetsCannotBeWrittenIsNotAcknowledged)
{
    (void)outsideClient(QStringLiteral("Kubernetes"), QStringLiteral("firma"), QStringLiteral("Anna Rossi"));
    // This is no JSON, so the snippet of the page cannot be merged while its term could be.
    QFile broken(snippets);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not snippets at all");
    broken.close();
    ASSERT_TRUE(MCPSync::runRound(services));
    const auto status = authorizedGetMCPStatus(backend.baseUrl(), QStringLiteral("/api/mcp/status"), token);
    ASSERT_TRUE(status);
    // Two entries, the term and the snippet. A page is acknowledged as a whole, so one half that
    // fails keeps both in the inbox.
    EXPECT_EQ(status->pendingTerms, 2) << "the page stays in the inbox for a later round";

    // Snippets that can be written but a dictionary that cannot: the page still stays.
    ASSERT_TRUE(QFile::remove(snippets));
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this settings file is a plain file, so saving fails. Like the fixture's store
    // it holds no identity, so the account scope is the same in both.
    UserDefaults unwritable { dir.filePath(QStringLiteral("blocker/defaults.json")) };
    services.defaults = &unwritable;
    ASSERT_TRUE(MCPSync::runRound(services));
    // Back to the fixture's store, both for the round below and because the other one is local to
    // this test.
    services.defaults = &defaults;
    const auto kept = authorizedGetMCPStatus(backend.baseUrl(), QStringLiteral("/api/mcp/status"), token);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pendingTerms, 2) << "a page whose terms were not stored is not acknowledged";
    ASSERT_TRUE(MCPSync::runRound(services));
    const auto emptied = authorizedGetMCPStatus(backend.baseUrl(), QStringLiteral("/api/mcp/status"), token);
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->pendingTerms, 0) << "a later round that can write applies and acknowledges it";
    // One entry although the page went through several rounds: applying a page again adds no
    // duplicates, which is what makes leaving it in the inbox harmless.
    EXPECT_EQ(dictionaryText(defaults), QStringLiteral("Kubernetes"));
    // Sharing switched off: the gate says so and sends nothing.
    writeSetting(defaults, SettingsKeys::shareWordsEnabled, false);
    LogMark mark;
    EXPECT_EQ(MCPSync::gate(std::nullopt, services), MCPSync::GateOutcome::privacy);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("MCP sync gate: privacy — niente upload")));
}

} // namespace
