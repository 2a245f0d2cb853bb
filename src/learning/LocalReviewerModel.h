#pragma once

#include "learning/ReviewerModel.h"

#include <memory>

class ModelCatalogLookup;

// The local language-model server when a cleanup model is installed, else the local Ollama service.
class LocalReviewerModel final : public ReviewerModel {
public:
    explicit LocalReviewerModel(std::shared_ptr<const ModelCatalogLookup> models);
    [[nodiscard]] std::optional<QString> answer(const QString& prompt) override;
    [[nodiscard]] const std::shared_ptr<const ModelCatalogLookup>& models() const { return m_models; }

private:
    std::shared_ptr<const ModelCatalogLookup> m_models;
};
