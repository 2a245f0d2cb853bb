#pragma once

#include "agent/terminal/WorkerPause.h"

// A pause that does not wait: the router's waits look again at once.
class InstantWorkerPause final : public WorkerPause {
public:
    void pause(std::chrono::milliseconds) override { }
};
