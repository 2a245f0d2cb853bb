/*
 * Turns the JSON of the backend's MCP endpoints into typed values, and typed values back into
 * requests. Decoding is all or nothing: one malformed entry rejects the whole status or inbox
 * page, so callers never act on part of an answer. Client names reported by assistants are reduced
 * to a key of letters and digits, mapped to product names, and then grouped into one app per
 * product; the connected-app lookups search those groups. The request functions take the base
 * address and token from the caller and hold no state.
 */
#include "connectors/McpTypes.h"

#include "platform/HttpClient.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// JSON has a single number type, so a count is accepted when the round trip through qint64 leaves
// it unchanged: 3.0 passes, 3.5 does not.
bool isInteger(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
}

// Absent or null is none; another type fails when strict, else reads as none.
bool optionalDouble(const QJsonObject& o, const char* key, std::optional<double>& out)
{
    // When the field is absent or null, out is left as it was, so callers pass a freshly built,
    // empty optional.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

// Unlike optionalDouble, a wrong type is not an error here: a number in this field reads as none
// and the entry survives.
std::optional<QString> lenientString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Lowercases and keeps letters and digits only, so "Claude Code", "claude-code" and "CLAUDE_CODE"
// all become "claudecode". It walks whole code points rather than QChars, because a letter outside
// the basic plane is a surrogate pair whose halves would each fail the letter test.
QString letterDigitKey(const QString& text)
{
    QString key;
    const auto scalars = text.toLower().toUcs4();
    for (const char32_t c : scalars)
        if (QChar::isLetterOrNumber(c))
            key.append(QString::fromUcs4(&c, 1));
    return key;
}

} // namespace

namespace ConnectorsClient {

std::optional<MCPStatus> decodeMCPStatus(const QByteArray& body)
{
    const auto o = decodeObject(body);
    if (!o)
        return std::nullopt;
    MCPStatus status;
    const QJsonValue enabled = o->value(QStringLiteral("sync_enabled"));
    const QJsonValue synced = o->value(QStringLiteral("synced_dictations"));
    const QJsonValue pending = o->value(QStringLiteral("pending_terms"));
    const QJsonValue clients = o->value(QStringLiteral("clients"));
    // The counts and the client list are required, while consent_at may be missing. Checking
    // before assigning matters because QJsonValue's conversions quietly give false, 0 or an empty
    // list for a wrong type.
    if (!enabled.isBool() || !isInteger(synced) || !isInteger(pending) || !clients.isArray()
        || !optionalDouble(*o, "consent_at", status.consentAt))
        return std::nullopt;
    status.syncEnabled = enabled.toBool();
    status.syncedDictations = qint64(synced.toDouble());
    status.pendingTerms = qint64(pending.toDouble());
    for (const QJsonValue& v : clients.toArray()) {
        const QJsonObject c = v.toObject();
        MCPClient client;
        // An unusable client rejects the whole status instead of being dropped, so the list is
        // never silently shorter than what the backend sent. Only last_used_at may be missing.
        if (!v.isObject() || !c.value(QStringLiteral("client_id")).isString()
            || !c.value(QStringLiteral("name")).isString() || !c.value(QStringLiteral("connected_at")).isDouble()
            || !optionalDouble(c, "last_used_at", client.lastUsedAt))
            return std::nullopt;
        client.clientId = c.value(QStringLiteral("client_id")).toString();
        client.name = c.value(QStringLiteral("name")).toString();
        client.connectedAt = c.value(QStringLiteral("connected_at")).toDouble();
        status.clients.append(client);
    }
    return status;
}

std::optional<QList<PendingTerm>> decodeInbox(const QByteArray& body)
{
    const auto o = decodeObject(body);
    if (!o || !o->value(QStringLiteral("terms")).isArray())
        return std::nullopt;
    QList<PendingTerm> terms;
    for (const QJsonValue& v : o->value(QStringLiteral("terms")).toArray()) {
        const QJsonObject t = v.toObject();
        // Id and term are both required: the term is what gets applied and the id is what ackVocab
        // sends back. The three remaining fields are optional and read leniently.
        if (!v.isObject() || !t.value(QStringLiteral("id")).isString() || !t.value(QStringLiteral("term")).isString())
            return std::nullopt;
        terms.append({ t.value(QStringLiteral("id")).toString(), t.value(QStringLiteral("term")).toString(),
            lenientString(t, "source"), lenientString(t, "kind"), lenientString(t, "body") });
    }
    return terms;
}

QByteArray encodeUpload(const QList<DictationUpload>& items)
{
    QJsonArray array;
    for (const DictationUpload& item : items) {
        QJsonObject o { { QStringLiteral("id"), item.id }, { QStringLiteral("created_at"), item.createdAt },
            { QStringLiteral("text"), item.text }, { QStringLiteral("words"), item.words },
            { QStringLiteral("device"), item.device } };
        // The key is left out when the app is unknown; it is not sent as null or as an empty
        // string.
        if (item.app)
            o.insert(QStringLiteral("app"), *item.app);
        array.append(o);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("items"), array } }).toJson(QJsonDocument::Compact);
}

// The table is built once, on the first call. Its keys must already be in the form letterDigitKey
// gives, lowercase with no spaces or punctuation, or they can never match. An unknown name comes
// back exactly as reported, with its own case and punctuation.
QString productName(const QString& reported)
{
    static const QHash<QString, QString> kTable = [] {
        QHash<QString, QString> table;
        const auto add = [&table](std::initializer_list<const char*> keys, const char* name) {
            for (const char* key : keys)
                table.insert(QLatin1String(key), QString::fromUtf8(name));
        };
        add({ "claudecode", "claudecli", "anthropicclaudecode" }, "Claude Code");
        add({ "claudedesktop" }, "Claude Desktop");
        add({ "claude", "claudeai", "anthropicclaude" }, "Claude");
        add({ "chatgpt", "openai", "openaichatgpt" }, "ChatGPT");
        add({ "codex", "codexcli", "openaicodex", "codexmcpclient" }, "Codex");
        add({ "cursor" }, "Cursor");
        add({ "vscode", "visualstudiocode" }, "VS Code");
        add({ "windsurf" }, "Windsurf");
        add({ "cline" }, "Cline");
        add({ "zed" }, "Zed");
        add({ "raycast" }, "Raycast");
        return table;
    }();
    return kTable.value(letterDigitKey(reported), reported);
}

// Merges the clients of one product: "claude-ai" and "Claude" both map to "Claude" and form a
// single app carrying both client ids. The result is sorted by latest activity.
QList<MCPApp> groupApps(const QList<MCPClient>& clients)
{
    // QHash has no dependable order, so the order in which products first appear is kept apart. It
    // decides ties in the stable sort below.
    QStringList order;
    QHash<QString, QList<MCPClient>> groups;
    for (const MCPClient& client : clients) {
        // The key is taken again from the product name, so aliases in the table meet under one
        // key, and unknown names differing only in case or punctuation are merged too.
        const QString key = letterDigitKey(productName(client.name));
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(client);
    }
    QList<MCPApp> apps;
    for (const QString& key : order) {
        const QList<MCPClient>& group = groups.value(key);
        MCPApp app;
        app.name = productName(group.first().name);
        // Starts from a real value, since the default of 0 would win every std::min below.
        app.connectedAt = group.first().connectedAt;
        for (const MCPClient& client : group) {
            app.clientIds.append(client.clientId);
            app.connectedAt = std::min(app.connectedAt, client.connectedAt);
            // Keeps the latest use across the group; clients that were never used do not count.
            if (client.lastUsedAt && (!app.lastUsedAt || *client.lastUsedAt > *app.lastUsedAt))
                app.lastUsedAt = client.lastUsedAt;
        }
        apps.append(app);
    }
    std::stable_sort(apps.begin(), apps.end(), [](const MCPApp& a, const MCPApp& b) {
        // An app that was never used is ranked by its connection time: one connected at 50 and
        // never used comes before one last used at 40.
        return a.lastUsedAt.value_or(a.connectedAt) > b.lastUsedAt.value_or(b.connectedAt);
    });
    return apps;
}

namespace {
// Returns the match with the latest activity, because it follows the order of groupApps; the order
// of the names is irrelevant. With both Claude and Claude Desktop connected, the one used last is
// returned.
std::optional<MCPApp> firstNamed(const QStringList& names, const QList<MCPClient>& clients)
{
    for (const MCPApp& app : groupApps(clients))
        if (names.contains(app.name))
            return app;
    return std::nullopt;
}
} // namespace

std::optional<MCPApp> connectedApp(MCPConnectKind kind, const QList<MCPClient>& clients)
{
    return firstNamed(kind == MCPConnectKind::claude
            ? QStringList { QStringLiteral("Claude"), QStringLiteral("Claude Desktop") }
            : QStringList { QStringLiteral("ChatGPT") },
        clients);
}

std::optional<MCPApp> connectedAppByName(MCPConnectKind kind, const QList<MCPClient>& clients)
{
    return firstNamed(
        { kind == MCPConnectKind::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex") }, clients);
}

bool uploadDictations(const QUrl& base, const QList<DictationUpload>& items, const QString& token)
{
    // Nothing to send counts as success, so callers need no special case for an empty batch.
    if (items.isEmpty())
        return true;
    HttpRequest request;
    request.method = "POST";
    request.url = urlFor(base, QStringLiteral("/api/mcp/dictations"));
    request.timeout = 25s;
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    request.body = encodeUpload(items);
    return HttpClient::perform(request).ok();
}

// The ids are those decoded by decodeInbox. Acknowledge them only once their terms and snippets
// are stored.
bool ackVocab(const QUrl& base, const QStringList& ids, const QString& token)
{
    if (ids.isEmpty())
        return true;
    return send(base, "POST", QStringLiteral("/api/mcp/vocab/ack"), token,
        QJsonObject { { QStringLiteral("ids"), QJsonArray::fromStringList(ids) } })
        .has_value();
}

bool revokeMCPClient(const QUrl& base, const QString& clientId, const QString& token)
{
    // The id becomes a path segment, so reserved characters are percent-encoded: "a/b" is written
    // as "a%2Fb" instead of adding a segment. The encoded form is pure ASCII, which makes the
    // Latin-1 conversion lossless.
    return send(base, "DELETE",
        QStringLiteral("/api/mcp/tokens/") + QString::fromLatin1(QUrl::toPercentEncoding(clientId)), token)
        .has_value();
}

bool setMCPSync(const QUrl& base, bool enabled, const QString& token)
{
    return send(
        base, "POST", QStringLiteral("/api/mcp/sync"), token, QJsonObject { { QStringLiteral("enabled"), enabled } })
        .has_value();
}

} // namespace ConnectorsClient
