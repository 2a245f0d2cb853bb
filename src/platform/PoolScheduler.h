#pragma once

#include "platform/Clock.h"

#include <memory>

// Runs work on a worker of the process's thread pool, for blocking calls the main thread must not wait on.
// A delayed block waits on the main thread's timer, then goes to the pool.
class PoolScheduler final : public Scheduler {
public:
    PoolScheduler();
    ~PoolScheduler() override;

    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override;
    void cancel(Token token) override;

    struct State;

private:
    std::shared_ptr<State> m_state; // shared with the blocks under way, which may outlive the scheduler
};
