#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// A labelled serial queue: one worker thread runs the submitted blocks one at a
// time, in submission order (delayed blocks in order of their due time).
class DispatchQueue final {
public:
    using Block = std::function<void()>;

    explicit DispatchQueue(QString label);
    // Runs the blocks already due, drops the delayed ones, then joins the worker.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(Block block);
    // Waits until the block ran; runs inline when called from this queue, so it never deadlocks on itself.
    void sync(const Block& block);
    void asyncAfter(std::chrono::milliseconds delay, Block block);
    // True when the caller runs on this queue's worker.
    [[nodiscard]] bool isCurrent() const;
    // The label of the queue the caller runs on, or an empty string.
    static QString currentLabel();

private:
    void run();

    using Clock = std::chrono::steady_clock;
    QString m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Keyed by due time, then submission order.
    std::map<std::pair<Clock::time_point, quint64>, Block> m_blocks;
    quint64 m_sequence = 0;
    bool m_stopping = false;
    std::thread m_worker;
};
