#pragma once

#include "audios/summary/ImportedAudioSummaryAccess.h"

// The program's cloud cleanup setting, its account's stored token and its dictation language.
class ProgramSummaryAccess final : public ImportedAudioSummaryAccess {
public:
    [[nodiscard]] bool cloudCleanupOn() const override;
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString dictationLanguage() const override;
};
