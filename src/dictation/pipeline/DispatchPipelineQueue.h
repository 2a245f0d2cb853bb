#pragma once

#include "dictation/pipeline/PipelineQueue.h"

#include <memory>

class DispatchQueue;
class EngineEnvironment;

// The program's pipeline queue, its cleanup engine warmed up in the environment given. The queue must outlive it.
class DispatchPipelineQueue final : public PipelineQueue {
public:
    DispatchPipelineQueue(DispatchQueue& queue, std::shared_ptr<const EngineEnvironment> engines);
    void warmUpCleaner() override;
    void handOver(std::function<void()> work) override;
    // The environment the cleaner is warmed up in, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& engines() const { return m_engines; }

private:
    DispatchQueue& m_queue;
    std::shared_ptr<const EngineEnvironment> m_engines;
};
