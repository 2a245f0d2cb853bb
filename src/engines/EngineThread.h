#pragma once

#include "platform/ChildProcess.h"

#include <QString>

#include <memory>

// The one long-lived thread that starts every engine server, whoever asks. A child that dies with its
// parent is tied to the thread that forked it, not to the process: started from a short-lived thread (a
// pipeline run, a pool worker) it would be stopped as soon as that thread ends.
class EngineThread final {
public:
    EngineThread() = delete;

    // Spawns the child on the engine thread and waits for the outcome (nullptr with the reason in error).
    [[nodiscard]] static std::unique_ptr<ChildProcess> spawn(const ChildProcess::Options& options, QString* error);
};
