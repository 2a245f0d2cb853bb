#pragma once

#include "account/sync/SessionSyncObjects.h"
#include "settings/SettingsPrivacyData.h"

#include <memory>

class AudiosSyncer;
class TranscriptionHistoryStore;
class UserDefaults;

// The data page's history (the program's one), its session sync queue and uploader, audios sync through the
// program's audios syncer (when this build made one), and the voice imprint of the user's dictations; the MCP upload
// and the imprint read the settings store given.
class ProgramPrivacyData final : public SettingsPrivacyData {
public:
    // syncer: none in a build without audios sync.
    ProgramPrivacyData(UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history,
        SessionSyncObjects sessionSync, std::shared_ptr<AudiosSyncer> syncer);
    void sendPendingSessions(SendDone done) override;
    void dropPendingSessions() override;
    [[nodiscard]] PrivacyActions::ClearOutcome clearLocalHistory() override;
    void uploadMCPDictations(const ConnectorsClient::MCPStatus& status) override;
    // False in a build without an audios syncer.
    [[nodiscard]] bool audiosSyncAvailable() const override;
    void switchAudiosSync(bool on) override;
    // The request runs off the main thread.
    void wipeRemoteAudios(std::function<void(bool ok)> done) override;
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override;
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }
    [[nodiscard]] const SessionSyncObjects& sessionSync() const { return m_sessionSync; }
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }

private:
    UserDefaults& m_defaults;
    std::shared_ptr<TranscriptionHistoryStore> m_history;
    SessionSyncObjects m_sessionSync;
    std::shared_ptr<AudiosSyncer> m_syncer;
};
