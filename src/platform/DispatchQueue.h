#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// A labelled serial queue: one worker thread runs the submitted blocks one at a
// time, in submission order (delayed blocks in order of their due time).
class DispatchQueue final {
public:
    using Block = std::function<void()>;

    explicit DispatchQueue(QString label);
    // Runs the blocks already due, drops the delayed ones, then joins the worker. Destroyed from one of
    // its own blocks, it returns at once and the worker finishes the due blocks on its own.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const QString& label() const;

    // False (and the block dropped) once the queue is stopping.
    bool async(Block block);
    // Waits until the block ran; runs inline when called from this queue, so it never deadlocks on itself.
    // False at once, without running the block, when the queue is stopping.
    bool sync(const Block& block);
    bool asyncAfter(std::chrono::milliseconds delay, Block block);
    // True when the caller runs on this queue's worker.
    [[nodiscard]] bool isCurrent() const;
    // The label of the queue the caller runs on, or an empty string.
    static QString currentLabel();

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    // Shared with the worker, so the worker outlives the queue object safely.
    std::shared_ptr<State> m_state;
};
