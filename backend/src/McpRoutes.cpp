// Outside assistants and the program's MCP side. The program uploads recent dictations, reads the
// status and the inbox of terms and snippets that assistants left, and acknowledges them; the
// assistants themselves speak the Model Context Protocol on "/mcp" (JSON-RPC over streamable HTTP, with
// a token from the protocol's authorization, McpOAuthRoutes): they list and read the uploaded
// dictations and leave a term or a snippet in the inbox.
#include "BackendContext.h"
#include "Database.h"
#include "McpAuthorization.h"
#include "RouteTables.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <httplib.h>

#include <mutex>

namespace {

const std::initializer_list<const char*> kMcpSchema = {
    "CREATE TABLE IF NOT EXISTS mcp_dictations (account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " id TEXT NOT NULL, created_at REAL NOT NULL, text TEXT NOT NULL, app TEXT, words INTEGER NOT NULL,"
    " device TEXT NOT NULL, PRIMARY KEY (account_id, id))",
    "CREATE TABLE IF NOT EXISTS mcp_inbox (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id)"
    " ON DELETE CASCADE, term TEXT NOT NULL, kind TEXT NOT NULL, body TEXT, source TEXT, created_at INTEGER NOT NULL,"
    " acked INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS mcp_clients (account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " client_id TEXT NOT NULL, name TEXT NOT NULL, connected_at REAL NOT NULL, last_used_at REAL,"
    " PRIMARY KEY (account_id, client_id))",
    "CREATE TABLE IF NOT EXISTS mcp_settings (account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " sync_enabled INTEGER NOT NULL, consent_at REAL)",
};

constexpr int kInboxPage = 50;
constexpr double kClientSilenceMs = 30.0 * 24 * 3600 * 1000;

bool prepareMcpTables(Database& database, httplib::Response& response)
{
    return prepareRouteTables(database, kMcpSchema, response);
}

double nowMs()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

QJsonObject rpcResult(const QJsonValue& id, const QJsonObject& result)
{
    return { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("id"), id },
        { QStringLiteral("result"), result } };
}

QJsonObject rpcError(const QJsonValue& id, int code, const QString& message)
{
    return { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("id"), id },
        { QStringLiteral("error"),
            QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } } } };
}

QJsonObject initializeResult(const QJsonValue& id, const QJsonObject& params)
{
    const QString version = params.value(QStringLiteral("protocolVersion")).toString(QStringLiteral("2025-03-26"));
    return rpcResult(id,
        { { QStringLiteral("protocolVersion"), version },
            { QStringLiteral("capabilities"), QJsonObject { { QStringLiteral("tools"), QJsonObject {} } } },
            { QStringLiteral("serverInfo"),
                QJsonObject { { QStringLiteral("name"), QStringLiteral("quenvale") },
                    { QStringLiteral("version"), QStringLiteral("1.0.0") } } } });
}

QJsonObject textContent(const QJsonValue& value, bool isError = false)
{
    const QString text = value.isString()
        ? value.toString()
        : QString::fromUtf8(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    QJsonObject result { { QStringLiteral("content"),
        QJsonArray {
            QJsonObject { { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("text"), text } } } } };
    if (isError)
        result.insert(QStringLiteral("isError"), true);
    return result;
}

QJsonObject inputSchema(const QJsonObject& properties, const QStringList& required)
{
    return { { QStringLiteral("type"), QStringLiteral("object") }, { QStringLiteral("properties"), properties },
        { QStringLiteral("required"), QJsonArray::fromStringList(required) } };
}

QJsonArray toolList()
{
    const QJsonObject string { { QStringLiteral("type"), QStringLiteral("string") } };
    return {
        QJsonObject { { QStringLiteral("name"), QStringLiteral("list_dictations") },
            { QStringLiteral("description"), QStringLiteral("The user's most recent dictations, newest first.") },
            { QStringLiteral("inputSchema"),
                inputSchema({ { QStringLiteral("limit"),
                                QJsonObject { { QStringLiteral("type"), QStringLiteral("integer") } } } },
                    {}) } },
        QJsonObject { { QStringLiteral("name"), QStringLiteral("read_dictation") },
            { QStringLiteral("description"), QStringLiteral("One dictation by its id.") },
            { QStringLiteral("inputSchema"),
                inputSchema({ { QStringLiteral("id"), string } }, { QStringLiteral("id") }) } },
        QJsonObject { { QStringLiteral("name"), QStringLiteral("leave_term") },
            { QStringLiteral("description"), QStringLiteral("Leave a vocabulary term for the user's dictionary.") },
            { QStringLiteral("inputSchema"),
                inputSchema({ { QStringLiteral("term"), string } }, { QStringLiteral("term") }) } },
        QJsonObject { { QStringLiteral("name"), QStringLiteral("leave_snippet") },
            { QStringLiteral("description"),
                QStringLiteral("Leave a voice snippet: a spoken trigger and the text it expands to.") },
            { QStringLiteral("inputSchema"),
                inputSchema({ { QStringLiteral("trigger"), string }, { QStringLiteral("text"), string } },
                    { QStringLiteral("trigger"), QStringLiteral("text") }) } },
    };
}

QJsonObject dictationJson(QSqlQuery& q)
{
    QJsonObject d { { QStringLiteral("id"), q.value(0).toString() },
        { QStringLiteral("created_at"), q.value(1).toDouble() }, { QStringLiteral("text"), q.value(2).toString() },
        { QStringLiteral("words"), q.value(4).toInt() } };
    if (!q.value(3).isNull())
        d.insert(QStringLiteral("app"), q.value(3).toString());
    return d;
}

} // namespace

void addMcpRoutes(httplib::Server& server, BackendContext& context)
{
    server.Get("/api/mcp/status", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        // Read before the store's lock is taken here: the grants take it themselves.
        const auto grants = context.accounts.mcpGrants(account->id).value_or(QList<AccountStore::McpGrant>());
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        q.prepare(QStringLiteral("SELECT sync_enabled, consent_at FROM mcp_settings WHERE account_id = ?"));
        q.addBindValue(account->id);
        QJsonObject status { { QStringLiteral("sync_enabled"), false } };
        if (q.exec() && q.next()) {
            status.insert(QStringLiteral("sync_enabled"), q.value(0).toInt() != 0);
            if (!q.value(1).isNull())
                status.insert(QStringLiteral("consent_at"), q.value(1).toDouble());
        }
        const auto count = [&](const QString& sql) {
            q.prepare(sql);
            q.addBindValue(account->id);
            return q.exec() && q.next() ? q.value(0).toInt() : 0;
        };
        status.insert(QStringLiteral("synced_dictations"),
            count(QStringLiteral("SELECT COUNT(*) FROM mcp_dictations WHERE account_id = ?")));
        status.insert(QStringLiteral("pending_terms"),
            count(QStringLiteral("SELECT COUNT(*) FROM mcp_inbox WHERE account_id = ? AND acked = 0")));
        // The connected apps are the assistants holding a token: what the user can revoke.
        QJsonArray clients;
        for (const auto& grant : grants) {
            QJsonObject c { { QStringLiteral("client_id"), grant.id }, { QStringLiteral("name"), grant.name },
                { QStringLiteral("connected_at"), double(grant.authorizedAt) * 1000 } };
            if (grant.lastUsedAt)
                c.insert(QStringLiteral("last_used_at"), double(*grant.lastUsedAt) * 1000);
            clients.append(c);
        }
        // Clients that speak the protocol with the account's own token have only their session.
        q.prepare(QStringLiteral("SELECT client_id, name, connected_at, last_used_at FROM mcp_clients WHERE account_id "
                                 "= ? ORDER BY connected_at"));
        q.addBindValue(account->id);
        if (q.exec())
            while (q.next()) {
                QJsonObject c { { QStringLiteral("client_id"), q.value(0).toString() },
                    { QStringLiteral("name"), q.value(1).toString() },
                    { QStringLiteral("connected_at"), q.value(2).toDouble() } };
                if (!q.value(3).isNull())
                    c.insert(QStringLiteral("last_used_at"), q.value(3).toDouble());
                clients.append(c);
            }
        status.insert(QStringLiteral("clients"), clients);
        BackendHttp::replyJson(response, 200, status);
    });

    // The assistants with access to the account, and the end of one's access.
    server.Get("/api/mcp/tokens", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const auto grants = context.accounts.mcpGrants(account->id);
        if (!grants) {
            BackendHttp::replyStoreFailed(response, context.database);
            return;
        }
        QJsonArray list;
        for (const auto& grant : *grants) {
            QJsonObject g { { QStringLiteral("id"), grant.id }, { QStringLiteral("name"), grant.name },
                { QStringLiteral("authorized_at"), double(grant.authorizedAt) * 1000 } };
            g.insert(QStringLiteral("last_used_at"),
                grant.lastUsedAt ? QJsonValue(double(*grant.lastUsedAt) * 1000) : QJsonValue(QJsonValue::Null));
            list.append(g);
        }
        BackendHttp::replyJson(response, 200, { { QStringLiteral("tokens"), list } });
    });
    server.Delete(R"(/api/mcp/tokens/([0-9a-f-]{16,36}))",
        [&context](const httplib::Request& request, httplib::Response& response) {
            const auto account = context.authenticate(request, response);
            if (!account || !prepareMcpTables(context.database, response))
                return;
            const QString id = QString::fromStdString(request.matches[1]);
            bool ended = context.accounts.revokeMcpGrant(account->id, id);
            // A session of a client using the account's own token leaves the list.
            if (!ended) {
                std::lock_guard guard(context.database.lock());
                QSqlQuery q(context.database.connection());
                q.prepare(QStringLiteral("DELETE FROM mcp_clients WHERE account_id = ? AND client_id = ?"));
                q.addBindValue(account->id);
                q.addBindValue(id);
                ended = q.exec() && q.numRowsAffected() > 0;
            }
            if (ended)
                response.status = 204;
            else
                BackendHttp::replyError(response, 404, QStringLiteral("not_found"));
        });

    server.Post("/api/mcp/sync", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        const auto body = BackendHttp::jsonBody(request);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        if (!body || !body->value(QStringLiteral("enabled")).isBool()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        const bool enabled = body->value(QStringLiteral("enabled")).toBool();
        // Sharing turned off: no assistant keeps reading.
        if (!enabled && !context.accounts.revokeMcpTokens(account->id)) {
            BackendHttp::replyStoreFailed(response, context.database);
            return;
        }
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        q.prepare(QStringLiteral("INSERT INTO mcp_settings (account_id, sync_enabled, consent_at) VALUES (?, ?, ?)"
                                 " ON CONFLICT(account_id) DO UPDATE SET sync_enabled = excluded.sync_enabled,"
                                 " consent_at = COALESCE(mcp_settings.consent_at, excluded.consent_at)"));
        q.addBindValue(account->id);
        q.addBindValue(enabled ? 1 : 0);
        q.addBindValue(enabled ? QVariant(nowMs()) : QVariant());
        q.exec();
        BackendHttp::replyJson(response, 200, { { QStringLiteral("sync_enabled"), enabled } });
    });

    server.Post("/api/mcp/dictations", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        const auto body = BackendHttp::jsonBody(request);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        if (!body || !body->value(QStringLiteral("items")).isArray()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        std::lock_guard guard(context.database.lock());
        QSqlDatabase db = context.database.connection();
        db.transaction();
        QSqlQuery q(db);
        int stored = 0;
        for (const QJsonValue& v : body->value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = v.toObject();
            if (!item.value(QStringLiteral("id")).isString() || !item.value(QStringLiteral("text")).isString())
                continue;
            q.prepare(QStringLiteral(
                "INSERT OR REPLACE INTO mcp_dictations (account_id, id, created_at, text, app, words, device)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)"));
            q.addBindValue(account->id);
            q.addBindValue(item.value(QStringLiteral("id")).toString());
            q.addBindValue(item.value(QStringLiteral("created_at")).toDouble());
            q.addBindValue(item.value(QStringLiteral("text")).toString());
            q.addBindValue(item.contains(QStringLiteral("app")) ? QVariant(item.value(QStringLiteral("app")).toString())
                                                                : QVariant());
            q.addBindValue(item.value(QStringLiteral("words")).toInt());
            // The device is optional for other clients; a null string would be bound as NULL, which the
            // column refuses, and the item would be dropped while the reply still said 200.
            q.addBindValue(item.value(QStringLiteral("device")).toString(QStringLiteral("")));
            if (q.exec())
                ++stored;
        }
        db.commit();
        BackendHttp::replyJson(response, 200, { { QStringLiteral("stored"), stored } });
    });

    server.Get("/api/mcp/vocab", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        q.prepare(QStringLiteral("SELECT id, term, kind, body, source FROM mcp_inbox WHERE account_id = ? AND acked = 0"
                                 " ORDER BY created_at, rowid LIMIT ?"));
        q.addBindValue(account->id);
        q.addBindValue(kInboxPage);
        QJsonArray terms;
        if (q.exec())
            while (q.next()) {
                QJsonObject t { { QStringLiteral("id"), q.value(0).toString() },
                    { QStringLiteral("term"), q.value(1).toString() },
                    { QStringLiteral("kind"), q.value(2).toString() } };
                if (!q.value(3).isNull())
                    t.insert(QStringLiteral("body"), q.value(3).toString());
                if (!q.value(4).isNull())
                    t.insert(QStringLiteral("source"), q.value(4).toString());
                terms.append(t);
            }
        BackendHttp::replyJson(response, 200, { { QStringLiteral("terms"), terms } });
    });

    server.Post("/api/mcp/vocab/ack", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        const auto body = BackendHttp::jsonBody(request);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        if (!body || !body->value(QStringLiteral("ids")).isArray()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        int acked = 0;
        for (const QJsonValue& id : body->value(QStringLiteral("ids")).toArray()) {
            q.prepare(QStringLiteral("UPDATE mcp_inbox SET acked = 1 WHERE account_id = ? AND id = ?"));
            q.addBindValue(account->id);
            q.addBindValue(id.toString());
            if (q.exec())
                acked += q.numRowsAffected();
        }
        BackendHttp::replyJson(response, 200, { { QStringLiteral("acked"), acked } });
    });

    // The MCP server: JSON-RPC requests answered as JSON (the streamable HTTP transport allows it).
    server.Post("/mcp", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = McpAuthorization::authenticate(context, request, response);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        const auto message = BackendHttp::jsonBody(request);
        if (!message) {
            BackendHttp::replyJson(response, 400, rpcError(QJsonValue::Null, -32700, QStringLiteral("parse error")));
            return;
        }
        const QString method = message->value(QStringLiteral("method")).toString();
        // An assistant with a token of its own is listed by its token, not once more by each session.
        const bool ownToken = method == QStringLiteral("initialize")
            && context.accounts.accountForMcpToken(*BackendHttp::bearerToken(request)).has_value();
        const QJsonValue id = message->value(QStringLiteral("id"));
        const QJsonObject params = message->value(QStringLiteral("params")).toObject();
        if (id.isUndefined()) {
            response.status = 202; // a notification
            return;
        }
        std::string session = request.get_header_value("Mcp-Session-Id");
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        if (method == QStringLiteral("initialize") && ownToken) {
            session = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            response.set_header("Mcp-Session-Id", session);
            BackendHttp::replyJson(response, 200, initializeResult(id, params));
            return;
        }
        if (method == QStringLiteral("initialize")) {
            session = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            QString name
                = params.value(QStringLiteral("clientInfo")).toObject().value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                name = QStringLiteral("MCP client");
            // An assistant starts a new session on every connection: it is one connected app, not one more
            // each time, and one unheard of for a long while is no longer connected.
            q.prepare(QStringLiteral("DELETE FROM mcp_clients WHERE account_id = ? AND (name = ?"
                                     " OR COALESCE(last_used_at, connected_at) < ?)"));
            q.addBindValue(account->id);
            q.addBindValue(name);
            q.addBindValue(nowMs() - kClientSilenceMs);
            q.exec();
            q.prepare(QStringLiteral(
                "INSERT INTO mcp_clients (account_id, client_id, name, connected_at) VALUES (?, ?, ?, ?)"));
            q.addBindValue(account->id);
            q.addBindValue(QString::fromStdString(session));
            q.addBindValue(name);
            q.addBindValue(nowMs());
            q.exec();
            response.set_header("Mcp-Session-Id", session);
            BackendHttp::replyJson(response, 200, initializeResult(id, params));
            return;
        }
        if (!session.empty()) {
            q.prepare(QStringLiteral("UPDATE mcp_clients SET last_used_at = ? WHERE account_id = ? AND client_id = ?"));
            q.addBindValue(nowMs());
            q.addBindValue(account->id);
            q.addBindValue(QString::fromStdString(session));
            q.exec();
            response.set_header("Mcp-Session-Id", session);
        }
        if (method == QStringLiteral("ping")) {
            BackendHttp::replyJson(response, 200, rpcResult(id, {}));
            return;
        }
        if (method == QStringLiteral("tools/list")) {
            BackendHttp::replyJson(response, 200, rpcResult(id, { { QStringLiteral("tools"), toolList() } }));
            return;
        }
        if (method != QStringLiteral("tools/call")) {
            BackendHttp::replyJson(response, 200, rpcError(id, -32601, QStringLiteral("method not found")));
            return;
        }
        const QString tool = params.value(QStringLiteral("name")).toString();
        const QJsonObject args = params.value(QStringLiteral("arguments")).toObject();
        if (tool == QStringLiteral("list_dictations")) {
            const int limit = std::clamp(args.value(QStringLiteral("limit")).toInt(20), 1, 200);
            q.prepare(QStringLiteral("SELECT id, created_at, text, app, words FROM mcp_dictations WHERE account_id = ?"
                                     " ORDER BY created_at DESC LIMIT ?"));
            q.addBindValue(account->id);
            q.addBindValue(limit);
            QJsonArray list;
            if (q.exec())
                while (q.next())
                    list.append(dictationJson(q));
            BackendHttp::replyJson(response, 200, rpcResult(id, textContent(list)));
            return;
        }
        if (tool == QStringLiteral("read_dictation")) {
            q.prepare(QStringLiteral(
                "SELECT id, created_at, text, app, words FROM mcp_dictations WHERE account_id = ? AND id = ?"));
            q.addBindValue(account->id);
            q.addBindValue(args.value(QStringLiteral("id")).toString());
            const bool found = q.exec() && q.next();
            BackendHttp::replyJson(response, 200,
                rpcResult(id,
                    found ? textContent(dictationJson(q)) : textContent(QStringLiteral("no such dictation"), true)));
            return;
        }
        if (tool == QStringLiteral("leave_term") || tool == QStringLiteral("leave_snippet")) {
            const bool snippet = tool == QStringLiteral("leave_snippet");
            const QString term
                = args.value(snippet ? QStringLiteral("trigger") : QStringLiteral("term")).toString().trimmed();
            const QString body = args.value(QStringLiteral("text")).toString();
            if (term.isEmpty() || (snippet && body.isEmpty())) {
                BackendHttp::replyJson(
                    response, 200, rpcResult(id, textContent(QStringLiteral("missing arguments"), true)));
                return;
            }
            q.prepare(QStringLiteral("SELECT name FROM mcp_clients WHERE account_id = ? AND client_id = ?"));
            q.addBindValue(account->id);
            q.addBindValue(QString::fromStdString(session));
            const QVariant source = q.exec() && q.next() ? q.value(0) : QVariant();
            q.prepare(QStringLiteral("INSERT INTO mcp_inbox (id, account_id, term, kind, body, source, created_at) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"));
            q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            q.addBindValue(account->id);
            q.addBindValue(term);
            q.addBindValue(snippet ? QStringLiteral("snippet") : QStringLiteral("term"));
            q.addBindValue(snippet ? QVariant(body) : QVariant());
            q.addBindValue(source);
            q.addBindValue(QDateTime::currentMSecsSinceEpoch());
            q.exec();
            BackendHttp::replyJson(
                response, 200, rpcResult(id, textContent(QStringLiteral("left for the user: ") + term)));
            return;
        }
        BackendHttp::replyJson(response, 200, rpcResult(id, textContent(QStringLiteral("unknown tool ") + tool, true)));
    });
    // No server-initiated stream: the transport's GET is refused, as the protocol allows.
    server.Get("/mcp", [&context](const httplib::Request& request, httplib::Response& response) {
        if (McpAuthorization::authenticate(context, request, response))
            response.status = 405;
    });
    // The client ends its session: it is no longer a connected app, and an assistant's token ends with it.
    server.Delete("/mcp", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = McpAuthorization::authenticate(context, request, response);
        if (!account || !prepareMcpTables(context.database, response))
            return;
        (void)context.accounts.revokeMcpToken(*BackendHttp::bearerToken(request));
        std::lock_guard guard(context.database.lock());
        QSqlQuery q(context.database.connection());
        q.prepare(QStringLiteral("DELETE FROM mcp_clients WHERE account_id = ? AND client_id = ?"));
        q.addBindValue(account->id);
        q.addBindValue(QString::fromStdString(request.get_header_value("Mcp-Session-Id")));
        q.exec();
        response.status = 200;
    });
}
