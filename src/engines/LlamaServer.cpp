/*
 * Launches a single local llama-server for the whole process and sends it cleanup prompts. start()
 * keeps, awaits or replaces the server, waitUntilReady() polls its health, and chat() runs both
 * before posting the prompt. All of them share one state behind a mutex, since calls may come from
 * several threads. embeddedChatRequest() only builds a streaming request, so its caller must see
 * to it that the server is up.
 */
#include "engines/LlamaServer.h"

#include "engines/EngineEnvironment.h"
#include "engines/EngineReply.h"
#include "engines/EngineThread.h"
#include "engines/EngineTimeouts.h"
#include "engines/ServerOutput.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

namespace {
// The mutex is recursive because start() holds it while calling isHealthy(), which locks it again.
struct ServerState {
    std::recursive_mutex mutex;
    std::unique_ptr<ChildProcess> process;
    std::optional<QString> modelPath;
    std::optional<std::chrono::steady_clock::time_point> startedAt;
    bool endReported = false; // the log already tells why the last launched server ended
};

ServerState& state()
{
    static ServerState* s = new ServerState; // lives for the process; the child dies with it
    return *s;
}

QUrl serverURL(const EngineEnvironment& environment, const QString& path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(environment.llamaServerPort()).arg(path));
}
} // namespace

// The loopback host keeps the server unreachable from other machines; -c sets the context size in
// tokens.
QStringList LlamaServer::launchArguments(const QString& modelPath, int port)
{
    return {QStringLiteral("-m"),     modelPath,           QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QString::number(port), QStringLiteral("-c"),   QStringLiteral("8192")};
}

QUrl LlamaServer::chatURL(const EngineEnvironment& environment)
{
    return serverURL(environment, QStringLiteral("/v1/chat/completions"));
}

// cache_prompt lets the server reuse the part of a prompt it shares with the previous one, and the
// low temperature keeps the answers close to repeatable.
QByteArray LlamaServer::chatBody(const QString& prompt, bool stream)
{
    const QJsonObject body{
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}}},
        {QStringLiteral("temperature"), 0.1},
        {QStringLiteral("stream"), stream},
        {QStringLiteral("cache_prompt"), true},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void LlamaServer::start(const EngineEnvironment& environment)
{
    const std::optional<QString> model = environment.cleanupModelPath();
    // Without a model file, a server already running is left as it is.
    if (!model)
        return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Health alone is not enough: a healthy server holding another model has to be replaced.
    if (s.modelPath == model && isHealthy(environment))
        return;
    // With a grace of 120000 ms, a silent server launched 30 s ago is left to load, while one
    // launched 150 s ago is replaced.
    if (s.modelPath == model && s.process && s.process->isRunning() && s.startedAt
        && std::chrono::steady_clock::now() - *s.startedAt < environment.timeouts().serverLoadingGrace)
        return; // still loading its model
    if (s.process && s.process->isRunning())
        s.process->terminate();

    ChildProcess::Options options;
    options.program = environment.llamaServerPath();
    options.arguments = launchArguments(*model, environment.llamaServerPort());
    ServerOutput::routeInto(options, QStringLiteral("llama-server"));
    QString error;
    std::unique_ptr<ChildProcess> child;
    if (options.program.isEmpty())
        error = QStringLiteral("programma llama-server non trovato (né in bin/ delle risorse né nel PATH)");
    else
        child = EngineThread::spawn(options, &error);
    if (!child) {
        // With no start time, the loading grace cannot hold back the next attempt.
        s.startedAt.reset();
        qv::log(QStringLiteral("llama-server non avviabile: ") + error);
        return;
    }
    qv::log(QStringLiteral("llama-server spawn pid=%1 (%2)").arg(child->pid()).arg(QFileInfo(*model).fileName()));
    s.process = std::move(child);
    s.modelPath = model;
    s.startedAt = std::chrono::steady_clock::now();
    // Rearms the report, so that the end of this new server is logged too.
    s.endReported = false;
}

// True once the server we launched has ended by itself; the first time, its last lines go to the log.
bool LlamaServer::endedByItself()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // stop() clears the process, so a server stopped that way does not count as ended by itself.
    if (!s.process || s.process->isRunning())
        return false;
    if (!s.endReported) {
        s.endReported = true;
        // -1 is passed when the process gives no exit code.
        ServerOutput::reportEnd(QStringLiteral("llama-server"), s.process->exitCode().value_or(-1));
    }
    return true;
}

bool LlamaServer::isHealthy(const EngineEnvironment& environment)
{
    auto& s = state();
    {
        // The lock covers only this check, so a slow probe does not block other threads, except
        // under start(), which holds it throughout. Requiring our own running child keeps a
        // stranger answering on the port from passing for the server.
        std::lock_guard lock(s.mutex);
        if (!s.process || !s.process->isRunning())
            return false;
    }
    HttpRequest request;
    request.url = serverURL(environment, QStringLiteral("/health"));
    request.timeout = environment.timeouts().llamaHealth;
    request.connectTimeout = request.timeout;
    const HttpResult result = HttpClient::perform(request);
    return result.error == HttpError::none && result.response.status == 200;
}

bool LlamaServer::waitUntilReady(const EngineEnvironment& environment, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Probed once before the loop, so even a zero wait recognises a server that is ready.
    if (isHealthy(environment))
        return true;
    while (std::chrono::steady_clock::now() < deadline) {
        if (endedByItself())
            return false; // it will never answer: no need to wait out the deadline
        // The deadline is checked only between rounds: with a 400 ms poll and a 1000 ms probe
        // limit, the wait can overrun by about 1400 ms.
        std::this_thread::sleep_for(environment.timeouts().llamaPoll);
        if (isHealthy(environment))
            return true;
    }
    return false;
}

std::optional<QString> LlamaServer::chat(
    const EngineEnvironment& environment, const QString& prompt, std::chrono::milliseconds readinessWait)
{
    start(environment);
    // start() returns nothing, so hasProcess() catches a first launch that failed before any time
    // goes into polling.
    if (!hasProcess() || !waitUntilReady(environment, readinessWait))
        return std::nullopt;
    HttpRequest request;
    request.method = "POST";
    request.url = chatURL(environment);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = chatBody(prompt, false);
    request.timeout = environment.timeouts().llamaChat;
    const EngineReply reply = EngineReply::read(HttpClient::perform(request));
    if (reply.refused())
        qv::log(QStringLiteral("llama-server ha rifiutato la richiesta (") + reply.failure + QLatin1Char(')'));
    if (!reply.object)
        return std::nullopt;
    // A missing or mistyped level turns into an empty array or object, so an unexpected shape ends
    // in nullopt. An empty string as content still counts as an answer.
    const QJsonArray choices = reply.object->value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty())
        return std::nullopt;
    const QJsonValue content =
        choices.first().toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

void LlamaServer::stop()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.process)
        s.process->terminate();
    s.process.reset();
    // Forgetting the model makes the next start() launch a new server instead of taking the old
    // one as loaded.
    s.modelPath.reset();
    s.startedAt.reset();
}

HttpRequest LlamaServer::embeddedChatRequest(const EngineEnvironment& environment, const QString& prompt)
{
    HttpRequest request;
    request.method = "POST";
    request.url = chatURL(environment);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = chatBody(prompt, true);
    // This limit holds for a caller that sends the request as it is; runLineStream replaces it
    // with its own streamWait.
    request.timeout = std::chrono::seconds(90);
    return request;
}

std::optional<pid_t> LlamaServer::processId()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.process || !s.process->isRunning())
        return std::nullopt;
    return s.process->pid();
}

// True also for a child that has already ended, unlike processId(), which wants it running.
bool LlamaServer::hasProcess()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.process != nullptr;
}
