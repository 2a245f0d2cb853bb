/*
 * Talks to an Ollama service over its generate endpoint in three ways: a blocking call that
 * returns the whole answer, a prepared request for the caller to stream, and a background warm-up.
 * All three start from baseRequest and then add their own body and timeout. The model name is read
 * from the user defaults each time a body is built, so a changed setting applies from the next
 * request.
 */
#include "engines/OllamaClient.h"

#include "engines/EngineEnvironment.h"
#include "engines/EngineReply.h"
#include "engines/EngineSettings.h"
#include "engines/EngineTimeouts.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace OllamaClient {
namespace {
// Leaves body and timeout unset; each caller must fill in both before the request is performed.
HttpRequest baseRequest(const EngineEnvironment& environment)
{
    HttpRequest request;
    request.method = "POST";
    request.url = environment.ollamaGenerateURL();
    request.headers = {{"Content-Type", "application/json"}};
    return request;
}
} // namespace

// The keep_alive of 60 minutes matches the one in warmUpBody, so a generation renews the same hour
// the warm-up asked for. The low temperature keeps the output close to the most likely text.
QByteArray generationBody(const UserDefaults& defaults, const QString& prompt, bool stream)
{
    const QJsonObject body{
        {QStringLiteral("model"), EngineSettings::ollamaModel(defaults)},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("stream"), stream},
        {QStringLiteral("keep_alive"), QStringLiteral("60m")},
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("temperature"), 0.1}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Carries no prompt: Ollama then loads the model without generating text.
QByteArray warmUpBody(const UserDefaults& defaults)
{
    const QJsonObject body{{QStringLiteral("model"), EngineSettings::ollamaModel(defaults)},
                           {QStringLiteral("keep_alive"), QStringLiteral("60m")}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Blocks the calling thread until the reply or the timeout. With stream off, the service sends one
// JSON object instead of a line per fragment.
std::optional<QString> ollamaGenerate(const EngineEnvironment& environment, const QString& prompt)
{
    HttpRequest request = baseRequest(environment);
    request.body = generationBody(environment.defaults(), prompt, false);
    request.timeout = environment.timeouts().ollamaGenerate;
    const EngineReply reply = EngineReply::read(HttpClient::perform(request));
    if (reply.refused())
        qv::log(QStringLiteral("ollama ha rifiutato la richiesta (") + reply.failure + QLatin1Char(')'));
    // A missing reply object, a missing key and a value of another type all fail the isString
    // test, so they end alike as nothing.
    const QJsonValue response = reply.object ? reply.object->value(QStringLiteral("response")) : QJsonValue();
    if (!response.isString())
        return std::nullopt;
    return response.toString();
}

HttpRequest ollamaRequest(const EngineEnvironment& environment, const QString& prompt)
{
    HttpRequest request = baseRequest(environment);
    request.body = generationBody(environment.defaults(), prompt, true);
    request.timeout = std::chrono::seconds(90);
    return request;
}

void sendWarmUp(const EngineEnvironment& environment)
{
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.ollama-warmup")); // lives for the process
    HttpRequest request = baseRequest(environment);
    request.body = warmUpBody(environment.defaults());
    request.timeout = environment.timeouts().ollamaWarmUp;
    // The request is captured by value and its body is already built, so the queued work does not
    // touch the environment, which may be gone by then.
    queue->async([request] { (void)HttpClient::perform(request); });
}

} // namespace OllamaClient
