#include "platform/DispatchQueue.h"

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

struct DispatchQueue::State {
    using Clock = std::chrono::steady_clock;
    explicit State(QString label)
        : label(std::move(label))
    {
    }
    const QString label;
    std::mutex mutex;
    std::condition_variable wake;
    // Keyed by due time, then submission order.
    std::map<std::pair<Clock::time_point, quint64>, Block> blocks;
    quint64 sequence = 0;
    bool stopping = false;
    std::thread worker;
};

namespace {
thread_local const void* t_currentState = nullptr;
thread_local QString t_currentLabel;
} // namespace

DispatchQueue::DispatchQueue(QString label)
    : m_state(std::make_shared<State>(std::move(label)))
{
    m_state->worker = std::thread([state = m_state] { run(state); });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (!m_state->worker.joinable())
        return;
    if (m_state->worker.get_id() == std::this_thread::get_id())
        m_state->worker.detach(); // the worker holds the state itself and ends after this block
    else
        m_state->worker.join();
}

const QString& DispatchQueue::label() const
{
    return m_state->label;
}

bool DispatchQueue::async(Block block)
{
    return asyncAfter(std::chrono::milliseconds(0), std::move(block));
}

bool DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Block block)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->blocks.emplace(std::make_pair(State::Clock::now() + delay, m_state->sequence++), std::move(block));
    }
    m_state->wake.notify_all();
    return true;
}

bool DispatchQueue::sync(const Block& block)
{
    if (isCurrent()) {
        block();
        return true;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Accepted work is due at once, and due work always runs, also while the queue stops.
    if (!async([&] {
            block();
            done.set_value();
        }))
        return false;
    finished.wait();
    return true;
}

bool DispatchQueue::isCurrent() const
{
    return t_currentState == m_state.get();
}

QString DispatchQueue::currentLabel()
{
    return t_currentLabel;
}

void DispatchQueue::run(const std::shared_ptr<State>& state)
{
    t_currentState = state.get();
    t_currentLabel = state->label;
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->blocks.empty()) {
            if (state->stopping)
                return;
            state->wake.wait(lock);
            continue;
        }
        auto first = state->blocks.begin();
        const auto due = first->first.first;
        if (due > State::Clock::now()) {
            if (state->stopping) {
                // Delayed work is dropped at shutdown; only what is due runs.
                state->blocks.clear();
                return;
            }
            state->wake.wait_until(lock, due);
            continue;
        }
        Block block = std::move(first->second);
        state->blocks.erase(first);
        lock.unlock();
        block();
        block = nullptr; // what the block captured goes now, not with the next one
        lock.lock();
    }
}
