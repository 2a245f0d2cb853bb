#include "platform/DispatchQueue.h"

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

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
    bool running = false;
    // Signalled whenever the worker finishes a block or stops, for settleAll.
    std::condition_variable idle;
    std::thread worker;
};

namespace {
thread_local const void* t_currentState = nullptr;
thread_local QString t_currentLabel;

// Every queue's state while its worker lives; leaked on purpose, since workers may outlive static destruction.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<DispatchQueue::State>> states;
};
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}
} // namespace

DispatchQueue::DispatchQueue(QString label)
    : m_state(std::make_shared<State>(std::move(label)))
{
    {
        auto& all = registry();
        std::lock_guard lock(all.mutex);
        std::erase_if(all.states, [](const auto& state) { return state.expired(); });
        all.states.push_back(m_state);
    }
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

bool DispatchQueue::settled(State& state)
{
    if (state.running)
        return false;
    return state.blocks.empty() || state.blocks.begin()->first.first > State::Clock::now();
}

QStringList DispatchQueue::settleAll(std::chrono::milliseconds bound)
{
    const auto deadline = State::Clock::now() + bound;
    std::vector<std::shared_ptr<State>> states;
    {
        auto& all = registry();
        std::lock_guard lock(all.mutex);
        for (const auto& weak : all.states)
            if (auto state = weak.lock())
                states.push_back(std::move(state));
    }
    QStringList busy;
    for (const auto& state : states) {
        if (state.get() == t_currentState)
            continue; // the caller's own block is under way and cannot be waited for
        std::unique_lock lock(state->mutex);
        if (!state->idle.wait_until(lock, deadline, [&] { return settled(*state); }))
            busy.append(state->label);
    }
    return busy;
}

void DispatchQueue::run(const std::shared_ptr<State>& state)
{
    t_currentState = state.get();
    t_currentLabel = state->label;
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->idle.notify_all();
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
        state->running = true;
        lock.unlock();
        block();
        block = nullptr; // what the block captured goes now, not with the next one
        lock.lock();
        state->running = false;
    }
}
