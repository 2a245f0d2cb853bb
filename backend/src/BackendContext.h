#pragma once

#include "AccountStore.h"
#include "AnonymousWrites.h"
#include "BoundedQueue.h"
#include "SignInAttempts.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class AudiosStore;
class SpeechServer;
class Database;

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// What every group of routes shares: the store and the account behind a request's bearer token.
struct BackendContext {
    Database& database;
    AccountStore& accounts;
    AudiosStore* audios = nullptr;
    // The OpenAI-compatible chat service the assistant routes forward to (its base, e.g. a local
    // llama-server); empty: they answer "not available".
    QString chatModel;
    // The whisper-server /api/asr forwards to; none or unset: recognition answers "not available".
    SpeechServer* speech = nullptr;
    // The stand-in provider sign-in page connectors start at; empty: no provider is set up.
    QString connectorPage;
    // Where clients reach the service (e.g. https://api.example.com), for the addresses it hands out.
    QString publicAddress;
    // Assistant requests one account may make per minute.
    int assistantPerMinute = 30;
    // The reverse proxy whose X-Forwarded-For names the client (--trusted-proxy); empty: none is trusted.
    std::string trustedProxy;
    SignInAttempts signIns;
    // Guesses of team invite codes, held back as guesses of passwords are: per address and per guessing account.
    SignInAttempts inviteGuesses;
    AnonymousWrites anonymousWrites;
    // Recognitions waiting for the speech server: one runs at a time, and a request whose turn would come
    // later than the wait is refused at once.
    BoundedQueue recognitions { std::chrono::seconds(6), 1.0 };
    // Places in that queue one account, and one address, may hold at once.
    static constexpr int recognitionsPerAccount = 2;
    static constexpr int recognitionsPerAddress = 4;

    // A write without an account within the allowances of its address and of everybody and within the
    // store's size; otherwise answers 429 with the wait (or 507, the store is full) and gives false.
    [[nodiscard]] bool allowAnonymousWrite(const httplib::Request& request, httplib::Response& response);

    // A password check within the attempt limits, for every road that signs in.
    struct SignIn {
        std::optional<AccountStore::Account> account;
        // 200 when account is set; 401 wrong e-mail or password; 429 too many attempts, 503 too many checks
        // at once (both with retryAfter seconds); 500 the store failed.
        int status = 401;
        int retryAfter = 0;
    };
    [[nodiscard]] SignIn checkSignIn(const httplib::Request& request, const QString& email, const QString& password);

    // The address of the client that sent the request, for every per-address limit.
    [[nodiscard]] std::string clientAddress(const httplib::Request& request) const;

    // The account of the request's "Authorization: Bearer" token; otherwise answers 401 and gives none.
    [[nodiscard]] std::optional<AccountStore::Account> authenticate(
        const httplib::Request& request, httplib::Response& response) const;
};

// Reply and request helpers of the route groups.
namespace BackendHttp {
void replyJson(httplib::Response& response, int status, const QJsonObject& body);
// {"error": code} plus "message" when given.
void replyError(httplib::Response& response, int status, const QString& code, const QString& message = {});
// A write the store could not make: 507 with the reason when the database's disk is full or read-only (the
// client tries again later), else 500.
void replyStoreFailed(httplib::Response& response, const Database& database);
// The body as a JSON object; none for anything else.
[[nodiscard]] std::optional<QJsonObject> jsonBody(const httplib::Request& request);
[[nodiscard]] std::optional<QString> bearerToken(const httplib::Request& request);
// {"id", "email", "name"}; name is null when unknown.
[[nodiscard]] QJsonObject userJson(const AccountStore::Account& account);
// 429 or 503 with Retry-After: the client is told when to come back.
void replyTryLater(httplib::Response& response, int status, int retryAfter);
} // namespace BackendHttp

// One function per group of routes, each in its own file.
void addAccountRoutes(httplib::Server& server, BackendContext& context);
void addSignInPageRoutes(httplib::Server& server, BackendContext& context);
void addCloudEngineRoutes(httplib::Server& server, BackendContext& context);
void addSessionSyncRoutes(httplib::Server& server, BackendContext& context);
void addUsageRoutes(httplib::Server& server, BackendContext& context);
void addFeedbackRoutes(httplib::Server& server, BackendContext& context);
void addAssistantRoutes(httplib::Server& server, BackendContext& context);
void addAgentSummaryRoutes(httplib::Server& server, BackendContext& context);
void addConnectorRoutes(httplib::Server& server, BackendContext& context);
void addMcpRoutes(httplib::Server& server, BackendContext& context);
void addAudiosRoutes(httplib::Server& server, BackendContext& context, AudiosStore& store);
void addTeamRoutes(httplib::Server& server, BackendContext& context);
void addAdminRoutes(httplib::Server& server, BackendContext& context);
void addLifetimeStatsRoutes(httplib::Server& server, BackendContext& context);
void addImproveWordsRoutes(httplib::Server& server, BackendContext& context);
void addMcpOAuthRoutes(httplib::Server& server, BackendContext& context);
