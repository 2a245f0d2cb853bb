#pragma once

#include "learning/ReviewerModel.h"

#include <memory>

class EngineEnvironment;
class ModelCatalogLookup;

// The local language-model server when a cleanup model is installed, else the local Ollama service, both reached
// in the engines' environment given.
class LocalReviewerModel final : public ReviewerModel {
public:
    LocalReviewerModel(
        std::shared_ptr<const ModelCatalogLookup> models, std::shared_ptr<const EngineEnvironment> engines);
    [[nodiscard]] std::optional<QString> answer(const QString& prompt) override;
    [[nodiscard]] const std::shared_ptr<const ModelCatalogLookup>& models() const { return m_models; }
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& engines() const { return m_engines; }

private:
    std::shared_ptr<const ModelCatalogLookup> m_models;
    std::shared_ptr<const EngineEnvironment> m_engines;
};
