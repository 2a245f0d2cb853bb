#pragma once

#include "core/SlotInventory.h"

#include <functional>

// The queue the dictation road runs on, one dictation after the other: a finished capture is handed to it, and
// the cleanup engine is warmed up on it while the user still speaks.
class PipelineQueue {
public:
    virtual ~PipelineQueue() = default;
    // On the queue: the cleanup engine is ready when the transcript is.
    virtual void warmUpCleaner() = 0;
    // Runs the hand-over of a finished capture on the queue.
    virtual void handOver(std::function<void()> work) = 0;
};

// No queue: nothing is warmed up; the hand-over runs where it is asked.
class NullPipelineQueue final : public PipelineQueue, public NullRole {
public:
    void warmUpCleaner() override { }
    void handOver(std::function<void()> work) override { work(); }
};
