#include "SpeechServer.h"

#include "CurrentConnection.h"

#include "BuildPaths.h"
#include "ProcessorTime.h"
#include "engines/tuning/WhisperTuning.h"
#include "platform/FileOpening.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <httplib.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {
QString whisperServerProgram()
{
    const QStringList candidates { QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenvale/bin"),
        QStringLiteral(QV_SOURCE_RESOURCES "/bin") };
    for (const QString& folder : candidates) {
        const QString program = folder + QStringLiteral("/whisper-server");
        if (QFileInfo(program).isExecutable())
            return program;
    }
    return QStandardPaths::findExecutable(QStringLiteral("whisper-server"));
}

// A loopback port nobody listens on now (workers call this too: no Qt sockets off the main thread).
int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

httplib::Client clientFor(const QUrl& url)
{
    return httplib::Client(url.host().toStdString(), url.port(80));
}

// The server reads WAV only: anything else (the program's AAC uploads) is converted to 16 kHz mono WAV.
std::optional<QByteArray> asWav(QByteArray audio, QString* error)
{
    if (audio.startsWith("RIFF"))
        return audio;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
            QStringLiteral("pipe:0"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"),
            QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("pipe:1") });
    if (!ffmpeg.waitForStarted(10000)) {
        *error = QStringLiteral("ffmpeg not available to convert the audio");
        return std::nullopt;
    }
    ffmpeg.write(audio);
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        ffmpeg.kill();
        *error = QStringLiteral("the audio could not be read: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return std::nullopt;
    }
    return ffmpeg.readAllStandardOutput();
}
enum class Failure { none, noAnswer, timedOut, refused };

// A server of somebody else's that is silent this long is stuck.
constexpr std::chrono::seconds silentServer { 30 };
// Our own server is judged by its work instead: silent this long without using the processor, it is stuck. A
// busy machine may keep one that works longer than that before it answers.
constexpr std::chrono::seconds idleServer { 30 };
// The longest any recognition may take, working or not.
constexpr std::chrono::minutes longestRecognition { 10 };

// Kills the process once it has used no processor time for idleServer, until the request it watches ends.
class IdleWatch final {
public:
    explicit IdleWatch(pid_t pid)
        : m_thread([this, pid] { watch(pid); })
    {
    }
    ~IdleWatch()
    {
        {
            std::lock_guard guard(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;
    [[nodiscard]] bool killed() const { return m_killed; }

private:
    void watch(pid_t pid)
    {
        long long seen = processorTicks(pid);
        auto since = std::chrono::steady_clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_done; })) {
            const long long now = processorTicks(pid);
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= idleServer) {
                m_killed = true;
                ::kill(pid, SIGKILL);
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_killed { false };
    std::thread m_thread;
};

// One request to the server at that address; failure says whether the server itself failed to answer.
std::optional<QString> recognizeAt(const QString& address, const QByteArray& wav, const QString& language,
    const QString& prompt, std::chrono::seconds patience, QString* error, Failure* failure)
{
    *failure = Failure::none;
    httplib::MultipartFormDataItems form { { "file", wav.toStdString(), "audio.wav", "audio/wav" },
        { "response_format", "json", "", "" },
        // Without it the server cuts the text into 60-character segments, inside words.
        { "token_timestamps", "false", "", "" } };
    if (!language.isEmpty())
        form.push_back({ "language", language.toStdString(), "", "" });
    if (!prompt.isEmpty())
        form.push_back({ "prompt", prompt.toStdString(), "", "" });
    const QUrl url(address);
    auto client = clientFor(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(patience);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const auto result = client.Post((path + QStringLiteral("/inference")).toStdString(), form);
    if (!result) {
        *failure = result.error() == httplib::Error::Read ? Failure::timedOut : Failure::noAnswer;
        *error = QStringLiteral("the speech server did not answer");
        return std::nullopt;
    }
    const QJsonValue text
        = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value(QStringLiteral("text"));
    if (result->status != 200 || !text.isString()) {
        *failure = Failure::refused;
        *error = QStringLiteral("the speech server answered %1").arg(result->status);
        return std::nullopt;
    }
    // One line per segment; each segment carries its own leading blank.
    return text.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).simplified();
}

// The last line the server wrote to its log: why it ended.
QString lastLogLine(const QString& path)
{
    const std::unique_ptr<QFile> log = openFileForReading(path);
    if (!log)
        return {};
    if (log->size() > 4096)
        log->seek(log->size() - 4096);
    const QStringList lines = QString::fromUtf8(log->readAll()).trimmed().split(QLatin1Char('\n'));
    return lines.last();
}
} // namespace

SpeechServer::~SpeechServer()
{
    stop();
}

void SpeechServer::useAddress(const QString& address)
{
    std::lock_guard guard(m_mutex);
    m_address = address;
}

bool SpeechServer::isSet() const
{
    std::lock_guard guard(m_mutex);
    return !m_address.isEmpty();
}

QString SpeechServer::address() const
{
    std::lock_guard guard(m_mutex);
    return m_address;
}

bool SpeechServer::start(const QString& modelPath, const QString& logPath, QString* error)
{
    if (!QFileInfo(modelPath).isFile()) {
        *error = QStringLiteral("--asr-model: no file at %1").arg(modelPath);
        return false;
    }
    // The database's folder, where the log goes, may not be made yet.
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    std::lock_guard guard(m_mutex);
    m_model = modelPath;
    m_log = logPath;
    return launch(true, error);
}

bool SpeechServer::launch(bool emptyLog, QString* error)
{
    const QString program = whisperServerProgram();
    if (program.isEmpty()) {
        *error = QStringLiteral("whisper-server not found (scripts/setup builds it into resources/bin)");
        return false;
    }
    const int port = freePort();
    const int log = openOutputLog(m_log, 0600, emptyLog);
    const int input = openDescriptorForReading("/dev/null");
    if (log < 0 || input < 0) {
        if (log >= 0)
            ::close(log);
        if (input >= 0)
            ::close(input);
        *error = QStringLiteral("the speech server's log %1 cannot be written").arg(m_log);
        return false;
    }
    std::vector<QByteArray> arguments { QFile::encodeName(program), "-m", QFile::encodeName(m_model), "--host",
        "127.0.0.1", "--port", QByteArray::number(port) };
    for (const QString& argument : WhisperTuning::threadArguments())
        arguments.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Nothing of ours but the log reaches the child: an inherited client socket would stay open in it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with no signal blocked: the backend blocks SIGTERM for its waiting thread.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // The backend's environment, with the server's wait policy in place of any it held.
    const QByteArray policy = QByteArray(WhisperTuning::waitPolicyVariable) + '=';
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!QByteArray(*entry).startsWith(policy))
            environment.push_back(*entry);
    QByteArray waitPolicy = policy + WhisperTuning::waitPolicy;
    environment.push_back(waitPolicy.data());
    environment.push_back(nullptr);
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(log);
    ::close(input);
    if (spawned != 0) {
        *error = QStringLiteral("whisper-server could not start: %1").arg(QString::fromLocal8Bit(strerror(spawned)));
        return false;
    }
    m_pid = pid;
    m_address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // It listens once its model is loaded.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    auto client = clientFor(QUrl(m_address));
    client.set_connection_timeout(1);
    while (!deadline.hasExpired() && !m_halted) {
        if (client.Get("/")) {
            warmUp();
            return true;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = 0;
            *error = QStringLiteral("whisper-server ended while loading %1: %2").arg(m_model, lastLogLine(m_log));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = QStringLiteral("whisper-server did not answer within two minutes");
    endProcess(SIGKILL);
    return false;
}

void SpeechServer::warmUp()
{
    // The first request to a new server loads what it loads lazily: made here, with silence, it costs the
    // first user nothing. A server that fails it is judged by the requests that follow, as any other.
    QString error;
    Failure failure = Failure::none;
    (void)recognizeAt(m_address, WhisperTuning::silentClip(), {}, {}, silentServer, &error, &failure);
}

void SpeechServer::endProcess(int signal)
{
    const pid_t pid = m_pid.exchange(0);
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::optional<QString> SpeechServer::recognize(
    QByteArray audio, const QString& language, const QString& prompt, QString* error)
{
    const auto wav = asWav(std::move(audio), error);
    if (!wav)
        return std::nullopt;
    const QString at = address();
    const pid_t own = m_pid;
    Failure failure = Failure::none;
    std::optional<QString> text;
    bool idle = false;
    if (own > 0) {
        const IdleWatch watch(own);
        text = recognizeAt(at, *wav, language, prompt, longestRecognition, error, &failure);
        idle = watch.killed();
    } else {
        text = recognizeAt(at, *wav, language, prompt, silentServer, error, &failure);
    }
    if ((failure == Failure::noAnswer || failure == Failure::timedOut)
        && replaceIfStuck(at, idle || failure == Failure::timedOut) && !idle && !CurrentConnection::clientGone()) {
        // The server went away under the request (killed, crashed): its replacement, warm by now, takes the
        // request once. One that hung on it (killed for idling) is not tried again.
        const pid_t fresh = m_pid;
        if (fresh > 0) {
            const IdleWatch watch(fresh);
            text = recognizeAt(address(), *wav, language, prompt, longestRecognition, error, &failure);
        }
    }
    return text;
}

bool SpeechServer::replaceIfStuck(const QString& address, bool timedOut)
{
    std::lock_guard guard(m_mutex);
    if (m_model.isEmpty() || m_halted)
        return false; // not ours to replace, or the service is ending
    // Someone else replaced it already.
    if (m_address != address)
        return m_pid > 0;
    const pid_t pid = m_pid;
    const bool running = pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
    if (running && !timedOut) {
        auto client = clientFor(QUrl(address));
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        if (client.Get("/"))
            return false; // it answers: the failure was the request's own
    }
    std::fprintf(stderr, "quenvale-backend: the speech server %s; starting a new one\n",
        running ? "stopped answering" : "ended");
    // One that ended was reaped by the look above: there is nothing left to end or wait for.
    if (running)
        endProcess(SIGKILL);
    else
        m_pid = 0;
    QString error;
    if (!launch(false, &error)) {
        std::fprintf(stderr, "quenvale-backend: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

void SpeechServer::halt()
{
    m_halted = true;
    const pid_t pid = m_pid;
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

void SpeechServer::stop()
{
    m_halted = true;
    std::lock_guard guard(m_mutex);
    endProcess(SIGTERM);
}
