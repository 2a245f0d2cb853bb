/*
 * Starts a throwaway pulseaudio daemon for a test and reports it running only once its fake
 * microphone delivers sound close to real time. The constructor does the whole start in order: the
 * daemon, the wait for its socket, the default devices, the silent stream and the latency check.
 * If the daemon or the stream fails, the reason is left in m_error and m_running stays false.
 * Afterwards pactl() carries the queries of the polling loops, while play() starts a stream that
 * waitUntilPlaying() then finds by its process id.
 */
#include "support/PulseServer.h"

#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <optional>

using namespace std::chrono_literals;

PulseServer::PulseServer()
{
    // The counter gives each server in this process its own folder, pulse-1, then pulse-2, so
    // sockets and logs of two servers do not collide.
    static int counter = 0;
    m_runtime = testHome() + QStringLiteral("/pulse-%1").arg(++counter);
    QDir().mkpath(m_runtime);
    m_address = QStringLiteral("unix:") + m_runtime + QStringLiteral("/native");
    ChildProcess::Options options;
    options.program = QStringLiteral("pulseaudio");
    // With -n the daemon skips its default script, so it has just the modules loaded here and does
    // not touch real sound hardware. The idle time of -1 keeps it alive while no client is
    // connected.
    options.arguments = { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
        QStringLiteral("--load=module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(m_runtime),
        QStringLiteral("--load=module-null-sink sink_name=speakers"),
        QStringLiteral("--load=module-null-sink sink_name=mic rate=48000"),
        QStringLiteral("--load=module-null-source source_name=nullmic") };
    options.stderrPath = m_runtime + QStringLiteral("/server.log");
    // All three folders point into the runtime folder, which keeps the daemon away from the user's
    // own configuration and from a sound server already running in the session.
    options.extraEnvironment = { { QStringLiteral("XDG_RUNTIME_DIR"), m_runtime },
        { QStringLiteral("HOME"), m_runtime }, { QStringLiteral("PULSE_RUNTIME_PATH"), m_runtime } };
    m_server = ChildProcess::spawn(options, &m_error);
    if (!m_server) {
        m_error = QStringLiteral("pulseaudio could not be started: ") + m_error;
        return;
    }
    // Ready once the server answers on its socket; one deadline for the server and the silent stream.
    const QDeadlineTimer deadline(peerDeadline);
    while (!pactl({ QStringLiteral("info") })) {
        // Looked at before the deadline, so a daemon that dies at start is reported at once with
        // its exit status and log instead of after the full wait.
        if (!m_server->isRunning()) {
            m_error = QStringLiteral("pulseaudio ended at start (exit status %1): %2")
                          .arg(m_server->exitCode().value_or(-1))
                          .arg(serverLogTail());
            return;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("pulseaudio did not answer \"pactl info\" within %1 s: %2")
                          .arg(peerDeadline.count() / 1000)
                          .arg(serverLogTail());
            return;
        }
        QThread::msleep(50);
    }
    pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers") });
    pactl({ QStringLiteral("set-default-source"), QStringLiteral("mic.monitor") });
    ChildProcess::Options silence;
    silence.program = QStringLiteral("sh");
    // The shell is there for the redirection from /dev/zero, whose zero bytes are silent s16le
    // samples. exec then replaces the shell with pacat, so m_silence is the player itself and
    // stopping it or asking for its exit status does not stop at a wrapper.
    silence.arguments = { QStringLiteral("-c"),
        QStringLiteral(
            "exec pacat -p --device=mic --format=s16le --rate=48000 --channels=2 --latency-msec=20 < /dev/zero") };
    silence.extraEnvironment = { { QStringLiteral("PULSE_SERVER"), m_address } };
    m_silence = ChildProcess::spawn(silence, &m_error);
    if (!m_silence) {
        m_error = QStringLiteral("pacat (the silent stream into \"mic\") could not be started: ") + m_error;
        return;
    }
    // The one place that sets m_running; the early returns above leave it false.
    m_running = waitUntilMicKeepsUp(deadline);
}

QString PulseServer::serverLogTail() const
{
    // A log that is missing or empty gives "(no output)", so the error messages built from this
    // are never left blank at the end. Otherwise the last 600 bytes are kept, where the cause of
    // an exit is likeliest to be.
    QFile file(m_runtime + QStringLiteral("/server.log"));
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    return text.isEmpty() ? QStringLiteral("(no output)") : QString::fromLocal8Bit(text.right(600));
}

// A null sink with no input renders seconds ahead in one block, and its monitor then delivers
// nothing new until the clock catches up: a recording started within that time gets no audio at all.
// The server is ready once the silent stream plays into "mic" and the sink runs close to real time.
bool PulseServer::waitUntilMicKeepsUp(const QDeadlineTimer& deadline)
{
    // The line break right after "mic" keeps longer sink names from matching. The lazy group then
    // skips as few lines as it can, so the first latency below that name is captured and not one
    // of a later sink.
    static const QRegularExpression micLatency(QStringLiteral("Name: mic\\n(?:.*\\n)*?\\s*Latency: (\\d+) usec"));
    QString state = QStringLiteral("no stream playing");
    for (;;) {
        const auto inputs = pactl({ QStringLiteral("list"), QStringLiteral("sink-inputs") });
        const auto sinks = pactl({ QStringLiteral("list"), QStringLiteral("sinks") });
        if (inputs && sinks && inputs->contains(QStringLiteral("Corked: no"))) {
            // The limit is 100000 usec, a tenth of a second: a captured 21000 ends the wait, while
            // 1900000 means the sink is still almost two seconds ahead and is asked again.
            const auto match = micLatency.match(*sinks);
            if (match.hasMatch() && match.captured(1).toLongLong() < 100000)
                return true;
            state = QStringLiteral("\"mic\" latency %1 usec").arg(match.hasMatch() ? match.captured(1) : QStringLiteral("?"));
        }
        // Without the silent stream the latency cannot settle, so its end stops the wait early.
        if (!m_silence->isRunning()) {
            m_error = QStringLiteral("pacat (the silent stream into \"mic\") ended (exit status %1); server: %2")
                          .arg(m_silence->exitCode().value_or(-1))
                          .arg(serverLogTail());
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("\"mic\" did not catch up with real time within %1 s (%2); server: %3")
                          .arg(peerDeadline.count() / 1000)
                          .arg(state, serverLogTail());
            return false;
        }
        QThread::msleep(50);
    }
}

PulseServer::~PulseServer()
{
    // The stream goes before the server it is connected to.
    if (m_silence)
        m_silence->terminate();
    if (m_server)
        m_server->terminate();
}

std::optional<QString> PulseServer::pactl(const QStringList& arguments) const
{
    // Each argument is wrapped in single quotes for the shell, so one with spaces stays a single
    // argument: { "list", "sinks" } becomes 'list' 'sinks'. An argument must therefore not hold a
    // single quote itself.
    QStringList quoted;
    for (const auto& a : arguments)
        quoted << QStringLiteral("'%1'").arg(a);
    const auto r = runCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"),
            QStringLiteral("PULSE_SERVER='%1' pactl %2").arg(m_address, quoted.join(QLatin1Char(' '))) },
        30s);
    if (!r.succeeded())
        return std::nullopt;
    return QString::fromUtf8(r.standardOutput);
}

// The caller owns the player and has to check it for null, which is what a failed spawn gives. The
// sound may not have begun on return; waitUntilPlaying() tells when it has.
std::unique_ptr<ChildProcess> PulseServer::play(const QString& file, const QString& sink) const
{
    ChildProcess::Options options;
    options.program = QStringLiteral("paplay");
    options.arguments = { QStringLiteral("--device=") + sink, file };
    options.extraEnvironment = { { QStringLiteral("PULSE_SERVER"), m_address } };
    return ChildProcess::spawn(options);
}

bool PulseServer::waitUntilPlaying(ChildProcess& player) const
{
    // The stream is recognised by the process id its client reports, so the player must be the
    // sound client itself and not a shell around it.
    const QString owner = QStringLiteral("application.process.id = \"%1\"").arg(player.pid());
    const QDeadlineTimer deadline(peerDeadline);
    for (;;) {
        const auto inputs = pactl({ QStringLiteral("list"), QStringLiteral("sink-inputs") });
        if (inputs) {
            // Split into one piece per stream, because both marks have to belong to the same one:
            // the silent stream into "mic" is uncorked too and would otherwise pass for the
            // player.
            for (const QString& input : inputs->split(QStringLiteral("Sink Input #"))) {
                if (input.contains(owner) && input.contains(QStringLiteral("Corked: no")))
                    return true;
            }
        }
        // A player that has already ended counts as not playing, so a file shorter than the time
        // between two looks can give false.
        if (!player.isRunning() || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

bool PulseServer::makeTone(const QString& path, double seconds, double amplitude) const
{
    // The amplitude is a factor on ffmpeg's sine source, which itself peaks at one eighth of full
    // scale: 1.0 leaves it there and 4.0 brings it to half. An existing file at the path is
    // overwritten.
    const auto r = runCommand(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), QStringLiteral("-af"),
            QStringLiteral("volume=%1").arg(amplitude), QStringLiteral("-ac"), QStringLiteral("2"), path },
        30s);
    return r.succeeded();
}
