/*
 * Delays and cancels pool work through a set of live tokens shared by the scheduler and its
 * blocks. Worker and cancel both remove the token under the mutex, and only the worker that still
 * finds it runs the work. Cancelling therefore has no effect on work already started.
 */
#include "platform/PoolScheduler.h"

#include <QSet>
#include <QThreadPool>

#include <mutex>

struct PoolScheduler::State {
    std::mutex mutex;
    QSet<Token> live;
    Token next = 1;

    // Whether the block was still live, forgetting it.
    bool take(Token token)
    {
        std::lock_guard lock(mutex);
        return live.remove(token);
    }
};

PoolScheduler::PoolScheduler()
    : m_state(std::make_shared<State>())
{
}

PoolScheduler::~PoolScheduler() = default;

Scheduler::Token PoolScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    Token token;
    {
        std::lock_guard lock(m_state->mutex);
        token = m_state->next++;
        m_state->live.insert(token);
    }
    // Captures the shared state, not this, so it stays valid after the scheduler is destroyed.
    auto start = [state = m_state, token, work = std::move(work)] {
        QThreadPool::globalInstance()->start([state, token, work] {
            if (state->take(token))
                work();
        });
    };
    if (delay.count() <= 0)
        start();
    else
        Scheduler::main().schedule(delay, std::move(start));
    return token;
}

void PoolScheduler::cancel(Token token)
{
    m_state->take(token);
}
