#pragma once

#include <QString>
#include <QStringList>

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
    // Waits, at most `bound`, until no queue of the process runs a block or holds one that is due; answers
    // the labels of the queues still busy then. Called before the process ends: queues that live for the
    // whole process would otherwise run work while the static objects that work uses are being destroyed.
    static QStringList settleAll(std::chrono::milliseconds bound);

    // Opaque; shared with the worker, so the worker outlives the queue object safely.
    struct State;

private:
    static void run(const std::shared_ptr<State>& state);
    static bool settled(State& state);

    std::shared_ptr<State> m_state;
};
