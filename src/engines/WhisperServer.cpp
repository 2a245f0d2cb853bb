#include "engines/WhisperServer.h"

#include "engines/Downloader.h"
#include "engines/EngineEnvironment.h"
#include "engines/EngineSettings.h"
#include "engines/EngineThread.h"
#include "engines/EngineTimeouts.h"
#include "engines/ModelCatalog.h"
#include "engines/RecognitionPrompt.h"
#include "engines/RecognizedTextCleanup.h"
#include "platform/ChildProcess.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <thread>

namespace {
struct ServerState {
    std::recursive_mutex mutex;
    std::unique_ptr<ChildProcess> process;
    std::optional<std::chrono::steady_clock::time_point> startedAt;
    std::atomic<bool> vadActive{false};
    QString startFailure; // why the last start left no server running; empty once one runs
    std::unique_ptr<Downloader> vadDownloader; // main thread only
};

ServerState& state()
{
    static ServerState* s = new ServerState; // lives for the process; the child dies with it
    return *s;
}

QUrl serverURL(const QString& path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(EngineEnvironment::current()->whisperServerPort()).arg(path));
}
} // namespace

QStringList WhisperServer::launchArguments(const QString& modelPath, int port, const std::optional<QString>& vadModel)
{
    QStringList arguments = {QStringLiteral("-m"),     modelPath,           QStringLiteral("--host"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                             QStringLiteral("-bs"),    QStringLiteral("5")};
    if (vadModel) {
        arguments << QStringLiteral("--vad") << QStringLiteral("-vm") << *vadModel << QStringLiteral("-vt")
                  << QString::number(double(EngineSettings::vadThreshold()), 'g', 7) << QStringLiteral("-vspd")
                  << QString::number(EngineSettings::vadMinSpeechMs()) << QStringLiteral("-vp")
                  << QString::number(EngineSettings::vadSpeechPadMs());
    }
    return arguments;
}

void WhisperServer::start()
{
    const auto environment = EngineEnvironment::current();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!environment->hasUsableASRModel()) {
        s.startFailure = QStringLiteral("nessun modello vocale utilizzabile");
        return;
    }
    if (isHealthy())
        return;
    if (s.process && s.process->isRunning() && s.startedAt
        && std::chrono::steady_clock::now() - *s.startedAt < EngineTimeouts::current().serverLoadingGrace)
        return;
    if (s.process && s.process->isRunning())
        s.process->terminate();

    std::optional<QString> vadModel;
    if (EngineSettings::vadEnabled())
        vadModel = environment->vadModelPath();
    if (!vadModel)
        qv::log(QStringLiteral("VAD non disponibile: whisper-server parte senza (fallback RMS attivo)"));

    ChildProcess::Options options;
    options.program = environment->whisperServerPath();
    options.arguments = launchArguments(environment->asrModelPath(), environment->whisperServerPort(), vadModel);
    QString error;
    std::unique_ptr<ChildProcess> child;
    if (options.program.isEmpty())
        error = QStringLiteral("programma whisper-server non trovato (né in bin/ delle risorse né nel PATH)");
    else
        child = EngineThread::spawn(options, &error);
    if (!child) {
        s.vadActive = false;
        s.startedAt.reset();
        s.startFailure = error;
        const QString line = QStringLiteral("Quenvale: impossibile avviare whisper-server: ") + error;
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        qv::log(line); // the log file is where a user's report finds it
        return;
    }
    s.vadActive = vadModel.has_value();
    qv::log(QStringLiteral("whisper-server spawn pid=%1").arg(child->pid()));
    s.process = std::move(child);
    s.startedAt = std::chrono::steady_clock::now();
    s.startFailure.clear();
}

QString WhisperServer::startFailure()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.startFailure;
}

void WhisperServer::stop()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.process)
        s.process->terminate();
    s.process.reset();
    s.startedAt.reset();
    s.vadActive = false;
}

bool WhisperServer::isHealthy()
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.process || !s.process->isRunning())
            return false;
    }
    HttpRequest request;
    request.url = serverURL(QStringLiteral("/"));
    request.timeout = EngineTimeouts::current().whisperHealth;
    request.connectTimeout = request.timeout;
    const HttpResult result = HttpClient::perform(request);
    return result.error == HttpError::none && result.response.status > 0;
}

bool WhisperServer::waitUntilReady(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (isHealthy())
            return true;
        std::this_thread::sleep_for(EngineTimeouts::current().whisperPoll);
    }
    return false;
}

bool WhisperServer::vadActive()
{
    return state().vadActive.load();
}

std::optional<pid_t> WhisperServer::processId()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.process || !s.process->isRunning())
        return std::nullopt;
    return s.process->pid();
}

QByteArray WhisperServer::inferenceBody(const QByteArray& clip, const QByteArray& boundary)
{
    QByteArray body;
    body += "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\n";
    body += clip;
    body += "\r\n";
    for (const auto& [name, value] : RecognitionPrompt::recognitionFormFields(clip))
        RecognitionPrompt::appendFormField(name, value, body, boundary);
    RecognitionPrompt::appendFormField("response_format", "json", body, boundary);
    body += "--" + boundary + "--\r\n";
    return body;
}

RecognitionResult transcribeLocal(const QByteArray& clip, bool fast)
{
    const auto& timeouts = EngineTimeouts::current();
    WhisperServer::start();
    // Without a running server (no model, or the program could not be launched; the log says which)
    // there is nothing to wait for.
    if (!WhisperServer::processId()) {
        const QString why = WhisperServer::startFailure();
        if (why.isEmpty())
            return RecognitionResult::failure(EngineError::serverDown());
        return RecognitionResult::failure(
            {EngineError::serverNotResponding, QStringLiteral("whisper-server non avviato: ") + why});
    }
    if (!WhisperServer::waitUntilReady(fast ? timeouts.whisperReadyFast : timeouts.whisperReady))
        return RecognitionResult::failure(EngineError::serverDown());
    const QByteArray boundary = RecognitionPrompt::newBoundary();
    HttpRequest request;
    request.method = "POST";
    request.url = serverURL(QStringLiteral("/inference"));
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    request.body = WhisperServer::inferenceBody(clip, boundary);
    request.timeout = fast ? timeouts.whisperRequestFast : timeouts.whisperRequest;
    const HttpResult result = HttpClient::perform(request);
    if (result.error == HttpError::timedOut)
        return RecognitionResult::failure(EngineError::badServerReply()); // no reply within the wait
    if (result.error != HttpError::none)
        return RecognitionResult::failure({EngineError::transport, HttpClient::describe(result)});
    const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    if (!document.isObject() || !text.isString())
        return RecognitionResult::failure(EngineError::badServerReply());
    return RecognitionResult::success(RecognizedTextCleanup::cleanRecognizedText(text.toString()));
}

void WhisperServer::ensureVADModel()
{
    if (!EngineSettings::vadEnabled())
        return;
    if (EngineEnvironment::current()->vadModelPath())
        return;
    auto& s = state();
    if (s.vadDownloader)
        return;
    s.vadDownloader = std::make_unique<Downloader>(ModelCatalog::vadModel(),
                                                   EngineEnvironment::current()->modelsDirectory());
    s.vadDownloader->setOnCompletion([](const std::optional<EngineError>& error) { vadModelDownloaded(error); });
    s.vadDownloader->start();
}

bool WhisperServer::vadDownloadRunning()
{
    return state().vadDownloader != nullptr;
}

void WhisperServer::vadModelDownloaded(const std::optional<EngineError>& error)
{
    // The downloader that calls us is released later, not from inside its own callback.
    if (auto* finished = state().vadDownloader.release())
        finished->deleteLater();
    if (!error) {
        qv::log(QStringLiteral("modello VAD pronto: riavvio whisper-server con --vad"));
        stop();
        start();
        return;
    }
    qv::log(QStringLiteral("download VAD fallito: ") + error->description + QStringLiteral(" — si continua senza"));
}
