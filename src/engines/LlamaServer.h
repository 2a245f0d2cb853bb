#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class EngineEnvironment;

// The local language-model server child process (llama-server on the environment's loopback port): at most
// one runs, always with the environment's cleanup model. Starts and stops are serialized, so two callers
// (the pipeline queue and the main thread) never launch two servers.
class LlamaServer final {
public:
    LlamaServer() = delete;

    // Makes sure a healthy server with the current model runs or is loading.
    static void start(const EngineEnvironment& environment);
    static bool isHealthy(const EngineEnvironment& environment);
    static bool waitUntilReady(const EngineEnvironment& environment, std::chrono::milliseconds wait);
    // The answer of a non-streamed chat; nothing on any failure.
    static std::optional<QString> chat(
        const EngineEnvironment& environment, const QString& prompt, std::chrono::milliseconds readinessWait);
    // Terminates the child and forgets its model and start time.
    static void stop();
    static HttpRequest embeddedChatRequest(const EngineEnvironment& environment, const QString& prompt);

    // The running child's process id, when there is one.
    static std::optional<pid_t> processId();
    static bool hasProcess();
    // The launched server has ended by itself (its last lines are logged once).
    static bool endedByItself();
    static QStringList launchArguments(const QString& modelPath, int port);
    static QByteArray chatBody(const QString& prompt, bool stream);
    static QUrl chatURL(const EngineEnvironment& environment);
};
