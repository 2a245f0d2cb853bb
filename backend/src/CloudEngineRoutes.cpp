// Recognition is offered only when a speech server is set (--asr-server, --asr-model), cleanup only when a
// chat service is set: otherwise a clear refusal lets the program take its local engines instead.
#include "BackendContext.h"
#include "ChatModel.h"
#include "SpeechServer.h"

#include <httplib.h>

void addCloudEngineRoutes(httplib::Server& server, BackendContext& context)
{
    const auto refuse = [](const httplib::Request&, httplib::Response& response) {
        BackendHttp::replyError(
            response, 501, QStringLiteral("not_available"), QStringLiteral("not available on this backend"));
    };
    server.Post("/api/asr", [&context, refuse](const httplib::Request& request, httplib::Response& response) {
        if (!context.speech || !context.speech->isSet()) {
            refuse(request, response);
            return;
        }
        const std::optional<AccountStore::Account> account = context.authenticate(request, response);
        if (!account)
            return;
        if (!request.has_file("file")) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"), QStringLiteral("no file part"));
            return;
        }
        const auto field = [&request](const char* name) {
            return request.has_file(name) ? QString::fromStdString(request.get_file_value(name).content).trimmed()
                                          : QString();
        };
        // One recognition at a time: the server works on one anyway, and a request that could not start
        // within the queue's wait is told so at once (the program then recognises on its own). One account, or
        // one address, holds only a share of the queue: the rest is for everybody else.
        BoundedQueue::Refusal refusal = BoundedQueue::Refusal::none;
        std::optional<BoundedQueue::Turn> turn = context.recognitions.admit(1,
            { { "account:" + account->id.toStdString(), BackendContext::recognitionsPerAccount },
                { "address:" + context.clientAddress(request), BackendContext::recognitionsPerAddress } },
            &refusal);
        if (!turn) {
            BackendHttp::replyTryLater(response, refusal == BoundedQueue::Refusal::overShare ? 429 : 503,
                context.recognitions.retryAfterSeconds());
            return;
        }
        QString error;
        std::optional<QString> text;
        const BoundedQueue::Status status = context.recognitions.run(*turn, [&] {
            text = context.speech->recognize(QByteArray::fromStdString(request.get_file_value("file").content),
                field("language"), field("prompt"), &error);
            return text.has_value();
        });
        if (status == BoundedQueue::Status::late || status == BoundedQueue::Status::gone) {
            BackendHttp::replyTryLater(response, 503, context.recognitions.retryAfterSeconds());
            return;
        }
        if (!text) {
            BackendHttp::replyError(response, 502, QStringLiteral("asr_unavailable"), error);
            return;
        }
        BackendHttp::replyJson(response, 200, { { QStringLiteral("text"), *text } });
    });
    // The prompt is the whole instruction (cleanup or summary): it goes to the model as one user message
    // and the model's answer comes back as it stands.
    server.Post("/api/clean", [&context, refuse](const httplib::Request& request, httplib::Response& response) {
        if (context.chatModel.isEmpty()) {
            refuse(request, response);
            return;
        }
        if (!context.authenticate(request, response))
            return;
        const auto body = BackendHttp::jsonBody(request);
        const QString prompt = body ? body->value(QStringLiteral("prompt")).toString() : QString();
        if (prompt.trimmed().isEmpty()) {
            BackendHttp::replyError(response, 400, QStringLiteral("bad_request"));
            return;
        }
        const QJsonArray messages { QJsonObject {
            { QStringLiteral("role"), QStringLiteral("user") }, { QStringLiteral("content"), prompt } } };
        const auto answer = askChatModel(context.chatModel, messages);
        if (!answer || answer->trimmed().isEmpty()) {
            BackendHttp::replyError(response, 502, QStringLiteral("model_unavailable"));
            return;
        }
        BackendHttp::replyJson(response, 200, { { QStringLiteral("text"), *answer } });
    });
}
