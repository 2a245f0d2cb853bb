#include "platform/DispatchQueue.h"

#include <future>

namespace {
thread_local const DispatchQueue* t_currentQueue = nullptr;
}

DispatchQueue::DispatchQueue(QString label)
    : m_label(std::move(label))
{
    m_worker = std::thread([this] { run(); });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

void DispatchQueue::async(Block block)
{
    asyncAfter(std::chrono::milliseconds(0), std::move(block));
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Block block)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_blocks.emplace(std::make_pair(Clock::now() + delay, m_sequence++), std::move(block));
    }
    m_wake.notify_all();
}

void DispatchQueue::sync(const Block& block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

bool DispatchQueue::isCurrent() const
{
    return t_currentQueue == this;
}

QString DispatchQueue::currentLabel()
{
    return t_currentQueue ? t_currentQueue->label() : QString();
}

void DispatchQueue::run()
{
    t_currentQueue = this;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_blocks.empty()) {
            if (m_stopping)
                return;
            m_wake.wait(lock);
            continue;
        }
        auto first = m_blocks.begin();
        const auto due = first->first.first;
        if (due > Clock::now()) {
            if (m_stopping) {
                // Delayed work is dropped at shutdown; only what is due runs.
                m_blocks.clear();
                return;
            }
            m_wake.wait_until(lock, due);
            continue;
        }
        Block block = std::move(first->second);
        m_blocks.erase(first);
        lock.unlock();
        block();
        lock.lock();
    }
}
