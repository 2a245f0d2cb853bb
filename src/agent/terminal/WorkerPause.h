#pragma once

#include "core/SlotInventory.h"

#include <atomic>
#include <chrono>

// Holds the calling worker thread for a while: the router's waits between its looks at the front window. Tests
// shorten the pause or hold it until they let it go.
class WorkerPause {
public:
    virtual ~WorkerPause() = default;
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// No pause given: the thread still sleeps (a wait that does not wait would spin), and says so once.
class NullWorkerPause final : public WorkerPause, public NullRole {
public:
    void pause(std::chrono::milliseconds duration) override;

private:
    std::atomic<bool> m_told { false };
};
