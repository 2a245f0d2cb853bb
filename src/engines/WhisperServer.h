#pragma once

#include "engines/EngineError.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>
#include <sys/types.h>

class Downloader;
class EngineEnvironment;
class Scheduler;
class UserDefaults;

// The local speech-recognition server child process (whisper-server on the environment's loopback port) and
// the recognition request to it. Starts and stops are serialized across threads, so two servers are
// never launched. A start keeps the environment for the new server's warm-up, which outlives the call.
class WhisperServer final {
public:
    WhisperServer() = delete;
    using Environment = std::shared_ptr<const EngineEnvironment>;

    static void start(const Environment& environment);
    static void stop();
    // True when our own server answers any HTTP reply; a server we did not start never counts.
    static bool isHealthy(const EngineEnvironment& environment);
    static bool waitUntilReady(const EngineEnvironment& environment, std::chrono::milliseconds timeout);
    // How our server met one probe: it answered, it refused or is not running (loading, ended), or it
    // accepted the connection and said nothing within the timeout (hung).
    enum class Probe { answers, refuses, silent };
    static Probe probe(const EngineEnvironment& environment, std::chrono::milliseconds timeout);
    // Stops the server, whatever its age, and starts a new one.
    static void restart(const Environment& environment);
    // The server runs with voice-activity detection.
    static bool vadActive();
    // After the running server failed a request with its voice-activity model: restarts it without that
    // model, which is not passed again. False when there was nothing to leave out.
    static bool refuseVadModel(const Environment& environment);

    static QStringList launchArguments(const UserDefaults& defaults, const QString& modelPath, int port, const std::optional<QString>& vadModel);
    // Threads for the server: half the cores, from one to four, so a busy machine still answers quickly.
    static int threadCount(int cores);
    // Waits, at most timeout, until the new server's warm-up (a short silent request, which also tries the
    // voice-activity model) has ended; true when none runs.
    static bool waitForWarmUp(std::chrono::milliseconds timeout);
    static QByteArray inferenceBody(
        const EngineEnvironment& environment, const QByteArray& clip, const QByteArray& boundary);
    // Half a second of silence as a 16 kHz mono 16-bit WAV.
    static QByteArray silentClip();
    static std::optional<pid_t> processId();
    // Why the last start left no server running (no model, the program missing or not startable);
    // empty once a server runs.
    static QString startFailure();

    // Downloads the voice-activity model at launch when it is switched on and missing; the download's pauses
    // run on the given scheduler.
    static void ensureVADModel(const Environment& environment, Scheduler& scheduler);
    static bool vadDownloadRunning();
    // The download's completion (main thread): the server starts again in the environment given.
    static void vadModelDownloaded(const Environment& environment, const std::optional<EngineError>& error);
};

// The recognized text of a WAV clip from the local server, already cleaned.
RecognitionResult transcribeLocal(const WhisperServer::Environment& environment, const QByteArray& clip, bool fast);
