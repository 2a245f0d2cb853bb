#pragma once

#include "app/shell/AudiosServices.h"

#include <QMetaObject>

#include <memory>

class AudiosLive;
class AudiosSyncer;
class AudiosSyncIntro;
class AudioArchive;
class AudioTools;
class ImportedAudioSummarizer;
class TranscriptionHistoryStore;
class UserDefaults;

// The real one: the program's syncer, and the one-time notice.
class ProductionAudiosServices final : public AudiosServices {
public:
    // defaults: the settings store of the one-time notice and the live channel's device; history: the program's one
    // history, whose changes syncer follows; syncer: the program's, from makeSyncer.
    ProductionAudiosServices(UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history,
        std::shared_ptr<AudiosSyncer> syncer);
    ~ProductionAudiosServices() override;
    void startAudiosSync() override;
    void showAudiosSyncIntro() override;
    void applySyncIdentity() override;
    void stopAudiosSync() override;
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }
    // The syncer on the program's account, these defaults, this history, this audio archive and the desktop's audio
    // tools. It keeps the history and the archive until it goes itself.
    [[nodiscard]] static std::shared_ptr<AudiosSyncer> makeSyncer(UserDefaults& defaults,
        std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<AudioArchive> archive,
        std::shared_ptr<AudioTools> audioTools);
    // The summarizer of imported voice notes, which stores each summary on its import through syncer; whether the
    // cloud cleanup is on is read in defaults.
    [[nodiscard]] static std::shared_ptr<ImportedAudioSummarizer> makeSummarizer(
        std::shared_ptr<AudiosSyncer> syncer, const UserDefaults& defaults);
    // The live channel over syncer, as this device (its identity read in defaults).
    [[nodiscard]] static std::shared_ptr<AudiosLive> makeLive(
        UserDefaults& defaults, std::shared_ptr<AudiosSyncer> syncer);
    // The live channel, once startAudiosSync opened it.
    [[nodiscard]] const std::shared_ptr<AudiosLive>& live() const { return m_live; }

private:
    UserDefaults& m_defaults;
    std::shared_ptr<TranscriptionHistoryStore> m_history;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<AudiosLive> m_live;
    QMetaObject::Connection m_liveState;
    std::unique_ptr<AudiosSyncIntro> m_intro;
};
