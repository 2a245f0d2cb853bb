/*
 * Queues the cleaner's warm-up and the handed-over work on the same dispatch queue.
 */
#include "dictation/pipeline/DispatchPipelineQueue.h"

#include "engines/Cleaner.h"
#include "platform/DispatchQueue.h"

DispatchPipelineQueue::DispatchPipelineQueue(DispatchQueue& queue, std::shared_ptr<const EngineEnvironment> engines)
    : m_queue(queue)
    , m_engines(std::move(engines))
{
}

void DispatchPipelineQueue::warmUpCleaner()
{
    // Captures a copy of the shared pointer, not this, so the environment outlives the queued
    // warm-up.
    m_queue.async([engines = m_engines] { Cleaner::warmUp(*engines); });
}

void DispatchPipelineQueue::handOver(std::function<void()> work)
{
    m_queue.async(std::move(work));
}
