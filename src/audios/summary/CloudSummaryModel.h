#pragma once

#include "audios/summary/ImportedAudioSummaryModel.h"

// The backend's cleanup endpoint on the program's API base.
class CloudSummaryModel final : public ImportedAudioSummaryModel {
public:
    [[nodiscard]] ImportedAudioAIResult<QString> request(const QString& prompt, const QString& token) const override;
};
