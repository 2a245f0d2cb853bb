#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"
#include "core/SlotInventory.h"

#include <QString>

// The language model that writes a summary: one blocking request with the bearer token, called off the main thread.
class ImportedAudioSummaryModel {
public:
    virtual ~ImportedAudioSummaryModel() = default;
    [[nodiscard]] virtual ImportedAudioAIResult<QString> request(const QString& prompt, const QString& token) const = 0;
};

// No model: every request fails as a service that does not answer, and the log says why.
class NullImportedAudioSummaryModel final : public ImportedAudioSummaryModel, public NullRole {
public:
    [[nodiscard]] ImportedAudioAIResult<QString> request(const QString& prompt, const QString& token) const override;
};
