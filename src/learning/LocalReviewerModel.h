#pragma once

#include "learning/ReviewerModel.h"

// The local language-model server when a cleanup model is installed, else the local Ollama service.
class LocalReviewerModel final : public ReviewerModel {
public:
    [[nodiscard]] std::optional<QString> answer(const QString& prompt) override;
};
