#pragma once

#include "audios/summary/ImportedAudioSummaryAccess.h"

class UserDefaults;

// The program's cloud cleanup setting (in the defaults given), its account's stored token and its dictation language.
class ProgramSummaryAccess final : public ImportedAudioSummaryAccess {
public:
    explicit ProgramSummaryAccess(const UserDefaults& defaults);
    [[nodiscard]] bool cloudCleanupOn() const override;
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString dictationLanguage() const override;

private:
    const UserDefaults& m_defaults;
};
