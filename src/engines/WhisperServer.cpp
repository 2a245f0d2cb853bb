#include "engines/WhisperServer.h"

#include "engines/Downloader.h"
#include "engines/EngineEnvironment.h"
#include "engines/EngineReply.h"
#include "engines/EngineSettings.h"
#include "engines/EngineThread.h"
#include "engines/EngineTimeouts.h"
#include "engines/ModelCatalog.h"
#include "engines/RecognitionPrompt.h"
#include "engines/RecognizedTextCleanup.h"
#include "engines/ServerOutput.h"
#include "engines/tuning/WhisperTuning.h"
#include "platform/ChildProcess.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <thread>

namespace {
struct ServerState {
    std::recursive_mutex mutex;
    std::unique_ptr<ChildProcess> process;
    std::optional<std::chrono::steady_clock::time_point> startedAt;
    std::atomic<bool> vadActive { false };
    QString startFailure; // why the last start left no server running; empty once one runs
    QString refusedVadModel; // the voice-activity model file the server failed with (fileIdentity): not passed again
    std::unique_ptr<Downloader> vadDownloader; // main thread only
    quint64 generation = 0; // of the server launched last
    bool warming = false; // its warm-up runs
    std::condition_variable_any warmed;
};

const QString serverName = QStringLiteral("whisper-server");

ServerState& state()
{
    static ServerState* s = new ServerState; // lives for the process; the child dies with it
    return *s;
}

QUrl serverURL(const EngineEnvironment& environment, const QString& path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(environment.whisperServerPort()).arg(path));
}

// A file as it is now: the same path written again (a new download) is another file.
QString fileIdentity(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// The server loads a voice-activity model only in the ggml layout; anything else would make every request fail.
bool looksLikeVadModel(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    return file && file->read(4) == QByteArray("lmgg", 4);
}

// The voice-activity model to start the server with, if any (the log says why there is none).
std::optional<QString> usableVadModel(const EngineEnvironment& environment, ServerState& s)
{
    std::optional<QString> model;
    if (EngineSettings::vadEnabled(environment.defaults()))
        model = environment.vadModelPath();
    if (model && s.refusedVadModel == fileIdentity(*model))
        model.reset();
    if (model && !looksLikeVadModel(*model)) {
        qv::log(QStringLiteral("VAD: %1 non è un modello VAD valido").arg(QFileInfo(*model).fileName()));
        model.reset();
    }
    if (!model)
        qv::log(QStringLiteral("VAD non disponibile: whisper-server parte senza (fallback RMS attivo)"));
    return model;
}

// The exit status of the server we launched last, once it has ended by itself.
std::optional<int> endedByItself()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.process || s.process->isRunning())
        return std::nullopt;
    return s.process->exitCode();
}
// A server whose connection just broke may take a moment to be seen ended.
bool endsSoon()
{
    for (int i = 0; i < 20; ++i) {
        if (endedByItself())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

enum class Readiness { ready, notReady, hung };

// Waits for our server to answer. A server that accepts connections but leaves two probes in a row
// unanswered has hung, and waiting on would only run out the clock.
Readiness waitForServer(const EngineEnvironment& environment, std::chrono::milliseconds timeout)
{
    const EngineTimeouts timeouts = environment.timeouts();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int silent = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        switch (WhisperServer::probe(
            environment, std::max(std::min(timeouts.whisperHangProbe, left), std::chrono::milliseconds(1)))) {
        case WhisperServer::Probe::answers:
            return Readiness::ready;
        case WhisperServer::Probe::silent:
            if (++silent >= 2)
                return Readiness::hung;
            continue;
        case WhisperServer::Probe::refuses:
            silent = 0;
            break;
        }
        if (endedByItself())
            return Readiness::notReady; // it will never answer: no need to wait out the deadline
        std::this_thread::sleep_for(timeouts.whisperPoll);
    }
    return Readiness::notReady;
}

// Sends the request while a watcher probes the server; when the server hangs the request is cancelled
// and *hung set, rather than waiting out the request's whole time limit.
HttpResult performWatched(const EngineEnvironment& environment, const HttpRequest& request, bool* hung)
{
    const EngineTimeouts timeouts = environment.timeouts();
    const CancelFlag cancel = makeCancelFlag();
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watcher([&] {
        int silent = 0;
        std::unique_lock lock(mutex);
        while (!changed.wait_for(lock, timeouts.whisperWatch, [&] { return done; })) {
            lock.unlock();
            const WhisperServer::Probe probe = WhisperServer::probe(environment, timeouts.whisperHangProbe);
            lock.lock();
            if (done)
                return;
            silent = probe == WhisperServer::Probe::silent ? silent + 1 : 0;
            if (silent >= 2) {
                *hung = true;
                cancel->store(true);
                return;
            }
        }
    });
    HttpResult result = HttpClient::perform(request, cancel);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    watcher.join();
    return result;
}

void endWarmUp(quint64 generation)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.generation != generation)
        return; // a newer server warms up on its own
    s.warming = false;
    s.warmed.notify_all();
}

// The first request to a new server loads what it loads lazily: a short silent one, sent as soon as the server
// answers, makes the first dictation cost what the later ones do. It also tries the voice-activity model on
// something it must answer at once; a model that fails or takes too long is left out now, not during a dictation.
void warmUp(const WhisperServer::Environment& environment, quint64 generation)
{
    const EngineTimeouts timeouts = environment->timeouts();
    if (waitForServer(*environment, timeouts.whisperReady) != Readiness::ready) {
        endWarmUp(generation);
        return;
    }
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.generation != generation)
            return;
    }
    const bool vad = WhisperServer::vadActive();
    const QByteArray boundary = RecognitionPrompt::newBoundary();
    HttpRequest request;
    request.method = "POST";
    request.url = serverURL(*environment, QStringLiteral("/inference"));
    request.headers = { { "Content-Type", "multipart/form-data; boundary=" + boundary } };
    request.body = WhisperServer::inferenceBody(*environment, WhisperServer::silentClip(), boundary);
    request.timeout = vad ? timeouts.whisperVadProbe : timeouts.whisperRequest;
    QElapsedTimer elapsed;
    elapsed.start();
    bool hung = false;
    const HttpResult result = performWatched(*environment, request, &hung);
    const bool answered = result.error == HttpError::none && result.response.status == 200;
    if (vad && !hung && !answered
        && (result.error == HttpError::timedOut || result.response.status == 500 || endsSoon())) {
        qv::log(QStringLiteral("VAD: la prova all'avvio non riesce (%1)").arg(HttpClient::describe(result)));
        if (WhisperServer::refuseVadModel(environment))
            return; // the new server warms up on its own
    }
    if (answered)
        qv::log(QStringLiteral("whisper-server pronto e riscaldato in %1 ms").arg(elapsed.elapsed()));
    endWarmUp(generation);
}
} // namespace

QStringList WhisperServer::launchArguments(const UserDefaults& defaults, const QString& modelPath, int port, const std::optional<QString>& vadModel)
{
    QStringList arguments = { QStringLiteral("-m"), modelPath, QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"), QString::number(port), QStringLiteral("-bs"), QStringLiteral("5") };
    arguments << WhisperTuning::threadArguments();
    if (vadModel) {
        arguments << QStringLiteral("--vad") << QStringLiteral("-vm") << *vadModel << QStringLiteral("-vt")
                  << QString::number(double(EngineSettings::vadThreshold(defaults)), 'g', 7) << QStringLiteral("-vspd")
                  << QString::number(EngineSettings::vadMinSpeechMs(defaults)) << QStringLiteral("-vp")
                  << QString::number(EngineSettings::vadSpeechPadMs(defaults));
    }
    return arguments;
}

int WhisperServer::threadCount(int cores)
{
    return WhisperTuning::threadCount(cores);
}

void WhisperServer::start(const Environment& environment)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!environment->hasUsableASRModel()) {
        s.startFailure = QStringLiteral("nessun modello vocale utilizzabile");
        return;
    }
    if (isHealthy(*environment))
        return;
    if (s.process && s.process->isRunning() && s.startedAt
        && std::chrono::steady_clock::now() - *s.startedAt < environment->timeouts().serverLoadingGrace)
        return;
    if (s.process && s.process->isRunning())
        s.process->terminate();

    const std::optional<QString> vadModel = usableVadModel(*environment, s);

    ChildProcess::Options options;
    options.program = environment->whisperServerPath();
    options.arguments = launchArguments(environment->defaults(), environment->asrModelPath(), environment->whisperServerPort(), vadModel);
    options.extraEnvironment.insert(
        QString::fromLatin1(WhisperTuning::waitPolicyVariable), QString::fromLatin1(WhisperTuning::waitPolicy));
    ServerOutput::routeInto(options, serverName);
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
    const quint64 generation = ++s.generation;
    s.warming = true;
    std::thread([environment, generation] { warmUp(environment, generation); }).detach();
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
    ++s.generation;
    s.warming = false;
    s.warmed.notify_all();
}

bool WhisperServer::isHealthy(const EngineEnvironment& environment)
{
    return probe(environment, environment.timeouts().whisperHealth) == Probe::answers;
}

WhisperServer::Probe WhisperServer::probe(const EngineEnvironment& environment, std::chrono::milliseconds timeout)
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.process || !s.process->isRunning())
            return Probe::refuses;
    }
    HttpRequest request;
    request.url = serverURL(environment, QStringLiteral("/"));
    request.timeout = timeout;
    request.connectTimeout = timeout;
    const HttpResult result = HttpClient::perform(request);
    if (result.error == HttpError::none && result.response.status > 0)
        return Probe::answers;
    return result.error == HttpError::timedOut ? Probe::silent : Probe::refuses;
}

bool WhisperServer::waitForWarmUp(std::chrono::milliseconds timeout)
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    return s.warmed.wait_for(lock, timeout, [&] { return !s.warming; });
}

QByteArray WhisperServer::silentClip()
{
    return WhisperTuning::silentClip();
}

void WhisperServer::restart(const Environment& environment)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    stop();
    start(environment);
}

bool WhisperServer::waitUntilReady(const EngineEnvironment& environment, std::chrono::milliseconds timeout)
{
    return waitForServer(environment, timeout) == Readiness::ready;
}

bool WhisperServer::refuseVadModel(const Environment& environment)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto model = environment->vadModelPath();
    if (!model || s.refusedVadModel == fileIdentity(*model))
        return false;
    qv::log(QStringLiteral("VAD: whisper-server fallisce con %1; riavvio senza VAD").arg(QFileInfo(*model).fileName()));
    s.refusedVadModel = fileIdentity(*model);
    stop();
    start(environment);
    return true;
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

QByteArray WhisperServer::inferenceBody(
    const EngineEnvironment& environment, const QByteArray& clip, const QByteArray& boundary)
{
    QByteArray body;
    body += "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\nContent-Type: "
          "audio/wav\r\n\r\n";
    body += clip;
    body += "\r\n";
    for (const auto& [name, value] : RecognitionPrompt::recognitionFormFields(environment, clip))
        RecognitionPrompt::appendFormField(name, value, body, boundary);
    RecognitionPrompt::appendFormField("response_format", "json", body, boundary);
    // With token timestamps on, the server cuts the text into segments of at most 60 characters, anywhere
    // inside a word, and ends each with a line break: the whole text would come back with words split.
    RecognitionPrompt::appendFormField("token_timestamps", "false", body, boundary);
    body += "--" + boundary + "--\r\n";
    return body;
}

namespace {
// One recognition on the server as it is; *hung is set when the server stopped answering meanwhile.
RecognitionResult transcribeOnce(
    const WhisperServer::Environment& environment, const QByteArray& clip, bool fast, bool* hung)
{
    const EngineTimeouts timeouts = environment->timeouts();
    WhisperServer::start(environment);
    // Without a running server (no model, or the program could not be launched; the log says which)
    // there is nothing to wait for.
    if (!WhisperServer::processId()) {
        const QString why = WhisperServer::startFailure();
        if (why.isEmpty())
            return RecognitionResult::failure(EngineError::serverDown());
        return RecognitionResult::failure(
            { EngineError::serverNotResponding, QStringLiteral("whisper-server non avviato: ") + why });
    }
    const auto readyWait = fast ? timeouts.whisperReadyFast : timeouts.whisperReady;
    const auto ready = [&] {
        const Readiness readiness = waitForServer(*environment, readyWait);
        *hung = readiness == Readiness::hung;
        return readiness == Readiness::ready;
    };
    // The warm-up goes first (the server answers one request at a time anyway); it may replace the server.
    const bool warmed = ready() && WhisperServer::waitForWarmUp(readyWait);
    if (!warmed || !ready()) {
        if (const auto code = endedByItself())
            return RecognitionResult::failure(
                { EngineError::serverNotResponding, ServerOutput::reportEnd(serverName, *code) });
        return RecognitionResult::failure(EngineError::serverDown());
    }
    const QByteArray boundary = RecognitionPrompt::newBoundary();
    HttpRequest request;
    request.method = "POST";
    request.url = serverURL(*environment, QStringLiteral("/inference"));
    request.headers = { { "Content-Type", "multipart/form-data; boundary=" + boundary } };
    request.body = WhisperServer::inferenceBody(*environment, clip, boundary);
    request.timeout = fast ? timeouts.whisperRequestFast : timeouts.whisperRequest;
    HttpResult result = performWatched(*environment, request, hung);
    if (*hung)
        return RecognitionResult::failure(EngineError::serverDown());
    // A voice-activity model the server loads at the first request and fails with (an error reply, or the
    // server ending) fails every request: the server goes on without it.
    const bool failedWithVad = (result.error == HttpError::none && result.response.status == 500)
        || (result.error != HttpError::none && result.error != HttpError::timedOut && WhisperServer::vadActive()
            && endsSoon());
    if (failedWithVad && WhisperServer::vadActive() && WhisperServer::refuseVadModel(environment)) {
        if (!ready())
            return RecognitionResult::failure(EngineError::serverDown());
        result = performWatched(*environment, request, hung);
        if (*hung)
            return RecognitionResult::failure(EngineError::serverDown());
    }
    if (result.error == HttpError::timedOut)
        return RecognitionResult::failure(EngineError::badServerReply()); // no reply within the wait
    if (result.error != HttpError::none && endsSoon()) {
        // Ended mid-request (killed, crashed): replaced and the clip sent again, as a hung one is.
        qv::log(QStringLiteral("whisper-server terminato durante la richiesta (%1)").arg(HttpClient::describe(result)));
        *hung = true;
        return RecognitionResult::failure(EngineError::serverDown());
    }
    if (result.error != HttpError::none)
        return RecognitionResult::failure({ EngineError::transport, HttpClient::describe(result) });
    const EngineReply reply = EngineReply::read(result);
    const QJsonValue text = reply.object ? reply.object->value(QStringLiteral("text")) : QJsonValue();
    if (!text.isString())
        return RecognitionResult::failure(EngineError::badServerReply(reply));
    return RecognitionResult::success(RecognizedTextCleanup::cleanRecognizedText(*environment, text.toString()));
}
} // namespace

RecognitionResult transcribeLocal(const WhisperServer::Environment& environment, const QByteArray& clip, bool fast)
{
    bool hung = false;
    RecognitionResult result = transcribeOnce(environment, clip, fast, &hung);
    if (!hung)
        return result;
    // A hung server answers nothing more, this dictation or the next: a new one gets the clip once more.
    qv::log(QStringLiteral("whisper-server non risponde più: riavvio e nuovo tentativo"));
    WhisperServer::restart(environment);
    hung = false;
    result = transcribeOnce(environment, clip, fast, &hung);
    if (hung) {
        qv::log(QStringLiteral("whisper-server non risponde neanche dopo il riavvio"));
        WhisperServer::restart(environment); // the next dictation finds a fresh server at least
    }
    return result;
}

void WhisperServer::ensureVADModel(const Environment& environment, Scheduler& scheduler)
{
    if (!EngineSettings::vadEnabled(environment->defaults()))
        return;
    if (environment->vadModelPath())
        return;
    auto& s = state();
    if (s.vadDownloader)
        return;
    s.vadDownloader = std::make_unique<Downloader>(environment->defaults(), ModelCatalog::vadModel(), environment->modelsDirectory(), scheduler);
    s.vadDownloader->setOnCompletion(
        [environment](const std::optional<EngineError>& error) { vadModelDownloaded(environment, error); });
    s.vadDownloader->start();
}

bool WhisperServer::vadDownloadRunning()
{
    return state().vadDownloader != nullptr;
}

void WhisperServer::vadModelDownloaded(const Environment& environment, const std::optional<EngineError>& error)
{
    // The downloader that calls us is released later, not from inside its own callback.
    if (auto* finished = state().vadDownloader.release())
        finished->deleteLater();
    if (!error) {
        qv::log(QStringLiteral("modello VAD pronto: riavvio whisper-server con --vad"));
        stop();
        start(environment);
        return;
    }
    qv::log(QStringLiteral("download VAD fallito: ") + error->description + QStringLiteral(" — si continua senza"));
}
