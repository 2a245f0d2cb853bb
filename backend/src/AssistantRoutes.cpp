// The assistant's two routes: the structuring of a spoken instruction for a coding agent and the
// in-app chat. Both forward to the OpenAI-compatible chat service given on the command line and
// answer 503 "not_available" when none is set.
#include "BackendContext.h"
#include "ChatModel.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <httplib.h>

#include <mutex>

namespace {

// The dictated text is itself an instruction, so the model is told to rewrite it and not to obey
// it. The handler supplies it under the label "Dictated".
const QString kStructureSystem = QStringLiteral(
    "Rewrite what a person DICTATED aloud into one clear written instruction for a coding agent. "
    "Do not carry it out and do not answer it. Keep every concrete detail (names, numbers, files, commands, URLs) "
    "identical. Drop fillers and repetitions; when the person corrects themselves only the last version counts. "
    "Write in the language they spoke. Answer with the instruction alone.");

// chatReply reads exactly this shape: a "reply" text and "actions" whose records carry a "type".
// Renaming a key here without changing it there would turn each answer into a plain-text fallback.
const QString kChatSystem = QStringLiteral(
    "You are the assistant inside a voice-dictation application. Answer questions about the application briefly. "
    "Answer ONLY with a JSON object {\"reply\": text, \"actions\": [...]}. Actions you may propose: "
    "{\"type\":\"open_section\",\"section\":one of dictation,audios,insights,dictionary,snippets,style}, "
    "{\"type\":\"set_style_level\",\"level\":one of none,light,medium}, "
    "{\"type\":\"add_dictionary_terms\",\"terms\":[text]}, {\"type\":\"remove_dictionary_term\",\"term\":text}, "
    "{\"type\":\"add_snippet\",\"trigger\":text,\"text\":text}. Propose actions only when asked.");

// Per account: the start of its current minute and the requests in it.
struct RateWindow {
    // Seconds since 1970. The initial 0 lies far more than a minute back, so an account's first
    // request opens a fresh window.
    qint64 minuteStart = 0;
    int count = 0;
};

// Counts requests in a fixed window that starts with an account's first request, not on the
// clock's minute. The table is shared by all calls and the server runs handlers on several
// threads, hence the mutex. With a limit of 2, the third request within 60 seconds is refused.
bool withinLimit(const QString& accountId, int perMinute)
{
    static std::mutex lock;
    static QHash<QString, RateWindow> windows;
    std::lock_guard guard(lock);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A reference into the table, so the reset and the count below change the stored entry; an
    // unknown account gets a new one here.
    RateWindow& window = windows[accountId];
    if (now - window.minuteStart >= 60)
        window = RateWindow { now, 0 };
    // Refused requests are counted too, but they do not move the start of the window, so waiting
    // out the minute is enough.
    return ++window.count <= perMinute;
}

// The model's answer as the chat reply: its JSON object when it wrote one (inside a code fence too),
// else its text as the reply without actions.
QJsonObject chatReply(const QString& answer)
{
    QString text = answer.trimmed();
    // Taking everything from the first opening to the last closing brace strips a code fence or a
    // sentence around the object.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open >= 0 && close > open) {
        // Ordinary prose may contain braces as well; it then fails to parse and falls through to
        // the plain-text reply at the end.
        const QJsonDocument document = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
        const QJsonObject object = document.object();
        if (document.isObject() && object.value(QStringLiteral("reply")).isString()) {
            QJsonObject reply { { QStringLiteral("reply"), object.value(QStringLiteral("reply")) },
                { QStringLiteral("fallback"), false } };
            // Missing actions, or actions that are not an array, become an empty list, so this
            // form of the reply always has the key.
            const QJsonValue actions = object.value(QStringLiteral("actions"));
            QJsonArray kept;
            // Only well-formed records travel: a malformed one would make the whole reply undecodable.
            for (const QJsonValue& action : actions.toArray())
                if (action.isObject() && action.toObject().value(QStringLiteral("type")).isString())
                    kept.append(action);
            reply.insert(QStringLiteral("actions"), kept);
            return reply;
        }
    }
    return { { QStringLiteral("reply"), text }, { QStringLiteral("fallback"), true } };
}

} // namespace

// Sends one blocking request to the chat service and returns the text of its first choice. A bad
// base address, no connection, a status other than 200 and an unexpected body all give nullopt,
// which the routes turn into 502. It stands outside the unnamed namespace because the agent
// summary route calls it too.
std::optional<QString> askChatModel(const QString& base, const QJsonArray& messages)
{
    const QUrl url(base);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    httplib::Client client(url.host().toStdString(), url.port(url.scheme() == QStringLiteral("https") ? 443 : 80));
    // Both in seconds. The handler's thread waits during the call, so these keep a silent service
    // from holding it indefinitely.
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    QString path = url.path();
    // Avoids a double slash when the endpoint is appended: "/llm/" becomes
    // "/llm/v1/chat/completions", and a base without a path gives "/v1/chat/completions".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Streaming is off because the answer is parsed below as one complete JSON document.
    const QJsonObject body { { QStringLiteral("messages"), messages }, { QStringLiteral("stream"), false },
        { QStringLiteral("temperature"), 0.2 } };
    const auto result = client.Post((path + QStringLiteral("/v1/chat/completions")).toStdString(),
        QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    // Without any response there is no status to read, so the result itself is tested first.
    if (!result || result->status != 200)
        return std::nullopt;
    // Each missing step in this chain yields an empty or undefined value instead of failing, so a
    // single test at the end covers every malformed shape.
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    const QJsonValue content = reply.value(QStringLiteral("choices"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    // An empty string still counts as an answer here; whether that is acceptable is left to each
    // route.
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

void addAssistantRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/assistant/structure", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const auto body = BackendHttp::jsonBody(request);
        // The context has to be an object, though an empty one is enough.
        if (!body || !body->value(QStringLiteral("text")).isString()
            || !body->value(QStringLiteral("context")).isObject()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        if (context.chatModel.isEmpty()) {
            BackendHttp::replyError(response, 503, QStringLiteral("not_available"));
            return;
        }
        const QJsonObject screen = body->value(QStringLiteral("context")).toObject();
        QString user = QStringLiteral("Agent: ") + screen.value(QStringLiteral("agent")).toString();
        // Only these keys are passed on, in this order, and empty ones leave no line. Other fields
        // of the context are ignored.
        for (const char* key : { "app", "windowTitle", "selection", "preceding", "cwd" }) {
            const QString value = screen.value(QLatin1String(key)).toString();
            if (!value.isEmpty())
                user += QStringLiteral("\n") + QLatin1String(key) + QStringLiteral(": ") + value;
        }
        user += QStringLiteral("\nDictated: ") + body->value(QStringLiteral("text")).toString();
        const QJsonArray messages { QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
                                        { QStringLiteral("content"), kStructureSystem } },
            QJsonObject { { QStringLiteral("role"), QStringLiteral("user") }, { QStringLiteral("content"), user } } };
        const auto answer = askChatModel(context.chatModel, messages);
        // An answer of nothing but white space is no instruction, so it is treated like a failed
        // call.
        if (!answer || answer->trimmed().isEmpty()) {
            BackendHttp::replyError(response, 502, QStringLiteral("model_unavailable"));
            return;
        }
        BackendHttp::replyJson(
            response, 200, { { QStringLiteral("prompt"), answer->trimmed() }, { QStringLiteral("fallback"), false } });
    });

    server.Post("/api/assistant/chat", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const auto body = BackendHttp::jsonBody(request);
        if (!body || !body->value(QStringLiteral("messages")).isArray()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        // Checked after the body, so malformed requests use up nothing; a well-formed one counts
        // even when it then ends in 503 or 502.
        if (!withinLimit(account->id, context.assistantPerMinute)) {
            BackendHttp::replyError(response, 429, QStringLiteral("rate_limited"));
            return;
        }
        if (context.chatModel.isEmpty()) {
            BackendHttp::replyError(response, 503, QStringLiteral("not_available"));
            return;
        }
        const QJsonObject settings = body->value(QStringLiteral("context")).toObject();
        // The settings join the system message as compact JSON, keeping them apart from the
        // conversation. Without a context they read as {}.
        QJsonArray messages { QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
            { QStringLiteral("content"),
                kChatSystem + QStringLiteral("\nThe user's settings: ")
                    + QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)) } } };
        // The client sends the whole conversation, which is forwarded in its order. Other roles
        // are skipped, so a "system" entry from the client never reaches the model as one; entries
        // that are not objects have an empty role and drop out too.
        for (const QJsonValue& message : body->value(QStringLiteral("messages")).toArray()) {
            const QJsonObject m = message.toObject();
            const QString role = m.value(QStringLiteral("role")).toString();
            if (role != QStringLiteral("user") && role != QStringLiteral("assistant"))
                continue;
            // Rebuilt from two fields, so extra ones are not forwarded; content that is not a
            // string becomes empty text.
            messages.append(QJsonObject { { QStringLiteral("role"), role },
                { QStringLiteral("content"), m.value(QStringLiteral("content")).toString() } });
        }
        const auto answer = askChatModel(context.chatModel, messages);
        // Only a failed call is refused here. An empty answer goes on to chatReply and comes back
        // as an empty reply marked as fallback.
        if (!answer) {
            BackendHttp::replyError(response, 502, QStringLiteral("model_unavailable"));
            return;
        }
        BackendHttp::replyJson(response, 200, chatReply(*answer));
    });
}
