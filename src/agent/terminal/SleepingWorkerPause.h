#pragma once

#include "agent/terminal/WorkerPause.h"

// The running program's pause: the worker thread sleeps.
class SleepingWorkerPause final : public WorkerPause {
public:
    void pause(std::chrono::milliseconds duration) override;
};
