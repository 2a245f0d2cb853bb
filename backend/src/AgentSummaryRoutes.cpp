// The one-line summaries of the agent card: the chat service writes them when one is set; without
// one the route refuses clearly and the program keeps its own local line.
#include "BackendContext.h"
#include "ChatModel.h"

#include <httplib.h>

namespace {
// Describes the labelled lines the handler builds ("kind:", "language:", "option:", "text:"), so
// the two change together. The length is a request to the model; the code itself enforces only the
// single line.
const QString kSummarySystem = QStringLiteral(
    "You write the one line shown on a small card about a coding agent. Given what the agent said (kind "
    "\"done\": its last message when it finished; kind \"question\": the question it asks, with its options), "
    "answer with one short line of at most 80 characters that tells the user the gist, in the language whose "
    "two-letter code is given. No quotes, no markdown, no preamble: the line only.");

// Counted in UTF-16 units of the QString; a longer text keeps its beginning.
constexpr qsizetype kTextLimit = 20000;
} // namespace

void addAgentSummaryRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/agent/summary", [&context](const httplib::Request& request, httplib::Response& response) {
        // The checks run from caller to body to service, so a malformed request gets 400 even
        // where no chat service is set.
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const auto body = BackendHttp::jsonBody(request);
        // Without a readable body the kind stays empty; the test below looks at the body first,
        // before it is dereferenced.
        const QString kind = body ? body->value(QStringLiteral("kind")).toString() : QString();
        if (!body || (kind != QLatin1String("done") && kind != QLatin1String("question"))
            || !body->value(QStringLiteral("text")).isString()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        if (context.chatModel.isEmpty()) {
            BackendHttp::replyError(
                response, 501, QStringLiteral("not_available"), QStringLiteral("no chat service on this backend"));
            return;
        }
        // A language that is missing or not a string falls back to "it".
        QString user = QStringLiteral("kind: ") + kind + QStringLiteral("\nlanguage: ")
            + body->value(QStringLiteral("lang")).toString(QStringLiteral("it"));
        if (const QString tool = body->value(QStringLiteral("tool")).toString(); !tool.isEmpty())
            user += QStringLiteral("\ntool: ") + tool;
        // Absent options give an empty array and add no lines. At most six are sent: of nine, the
        // last three are dropped.
        const QJsonArray options = body->value(QStringLiteral("options")).toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(options.size(), 6); ++i)
            user += QStringLiteral("\noption: ") + options.at(i).toString();
        user += QStringLiteral("\ntext: ") + body->value(QStringLiteral("text")).toString().left(kTextLimit);
        const QJsonArray messages { QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
                                        { QStringLiteral("content"), kSummarySystem } },
            QJsonObject { { QStringLiteral("role"), QStringLiteral("user") }, { QStringLiteral("content"), user } } };
        const auto answer = askChatModel(context.chatModel, messages);
        // Trimming before the split keeps a leading line break from yielding an empty line:
        // "\nDone.\nMore" gives "Done.". A failed call and a blank answer both end up empty and
        // get 502.
        const QString line = answer ? answer->trimmed().split(QLatin1Char('\n')).value(0).trimmed() : QString();
        if (line.isEmpty()) {
            BackendHttp::replyError(response, 502, QStringLiteral("model_unavailable"));
            return;
        }
        BackendHttp::replyJson(
            response, 200, { { QStringLiteral("summary"), line }, { QStringLiteral("fallback"), false } });
    });
}
