#pragma once

#include "app/shell/EngineControl.h"

// The local speech and language-model servers as child processes, started and stopped by the delegate.
class PipelineEngineControl final : public EngineControl {
public:
    void startSpeechServer() override;
    void stopSpeechServer() override;
    void startLanguageModelServer() override;
    void stopLanguageModelServer() override;
    [[nodiscard]] bool needsLocalEngine() const override;
    void killOrphanServers() override;
    void ensureVADModel() override;
    [[nodiscard]] bool hasUsableASRModel() const override;
};
