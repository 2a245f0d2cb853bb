#pragma once

#include "app/shell/EngineControl.h"

#include <memory>

class EngineEnvironment;
class ModelCatalogLookup;

// The local speech and language-model servers as child processes, started and stopped by the delegate in the
// engines' environment given (the program's one); the model check reads the model's choice in the store given.
class PipelineEngineControl final : public EngineControl {
public:
    PipelineEngineControl(const UserDefaults& defaults, std::shared_ptr<const ModelCatalogLookup> models,
        std::shared_ptr<const EngineEnvironment> environment);
    void startSpeechServer() override;
    void stopSpeechServer() override;
    void startLanguageModelServer() override;
    void stopLanguageModelServer() override;
    [[nodiscard]] bool needsLocalEngine() const override;
    void killOrphanServers() override;
    void ensureVADModel() override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] const std::shared_ptr<const ModelCatalogLookup>& models() const { return m_models; }
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& environment() const { return m_environment; }

private:
    const UserDefaults& m_defaults;
    std::shared_ptr<const ModelCatalogLookup> m_models;
    std::shared_ptr<const EngineEnvironment> m_environment;
};
