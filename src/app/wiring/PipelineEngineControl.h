#pragma once

#include "app/shell/EngineControl.h"

#include <memory>

// The local speech and language-model servers as child processes, started and stopped by the delegate.
class ModelCatalogLookup;

class PipelineEngineControl final : public EngineControl {
public:
    explicit PipelineEngineControl(std::shared_ptr<const ModelCatalogLookup> models);
    void startSpeechServer() override;
    void stopSpeechServer() override;
    void startLanguageModelServer() override;
    void stopLanguageModelServer() override;
    [[nodiscard]] bool needsLocalEngine() const override;
    void killOrphanServers() override;
    void ensureVADModel() override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] const std::shared_ptr<const ModelCatalogLookup>& models() const { return m_models; }

private:
    std::shared_ptr<const ModelCatalogLookup> m_models;
};
