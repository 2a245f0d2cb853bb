#pragma once

#include "settings/SettingsPrivacyData.h"

#include <memory>

class TranscriptionHistoryStore;

// The data page's history (the program's one), audios sync through the program's audios syncer (when this build
// made one), and the voice imprint of the user's dictations.
class ProgramPrivacyData final : public SettingsPrivacyData {
public:
    explicit ProgramPrivacyData(std::shared_ptr<TranscriptionHistoryStore> history);
    [[nodiscard]] PrivacyActions::ClearOutcome clearLocalHistory() override;
    void uploadMCPDictations(const ConnectorsClient::MCPStatus& status) override;
    // False until the program made its audios syncer, and in a build without one.
    [[nodiscard]] bool audiosSyncAvailable() const override;
    void switchAudiosSync(bool on) override;
    // The request runs off the main thread.
    void wipeRemoteAudios(std::function<void(bool ok)> done) override;
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override;
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }

private:
    std::shared_ptr<TranscriptionHistoryStore> m_history;
};
