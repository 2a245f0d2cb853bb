#pragma once

#include <memory>

class AudiosLive;
class AudiosSyncer;
class AudiosSyncIntro;
class ImportedAudioSummarizer;

// The two-way audios sync and its live channel.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class AudiosServices {
public:
    virtual ~AudiosServices() = default;
    // Applies the sync identity, schedules a run after 3 s and opens the live channel.
    virtual void startAudiosSync() = 0;
    virtual void showAudiosSyncIntro() = 0;
    // After an account change: the new account's sync identity, and a run at once.
    virtual void applySyncIdentity() { }
    // At quit: the sync stops before the program's objects go.
    virtual void stopAudiosSync() { }

    [[nodiscard]] static std::shared_ptr<AudiosServices> makeNull();
    // The shared audios syncer on the program's account, history, audio archive and defaults (installed
    // as AudiosSyncer::shared()), and the one-time notice.
    [[nodiscard]] static std::shared_ptr<AudiosServices> makeProduction();
};

// The real one: the syncer on the program's account, history, audio archive and defaults, and the notice.
class ProductionAudiosServices final : public AudiosServices {
public:
    ProductionAudiosServices();
    ~ProductionAudiosServices() override;
    void startAudiosSync() override;
    void showAudiosSyncIntro() override;
    void applySyncIdentity() override;
    void stopAudiosSync() override;
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }
    [[nodiscard]] const std::shared_ptr<ImportedAudioSummarizer>& summarizer() const { return m_summarizer; }
    [[nodiscard]] static std::shared_ptr<ImportedAudioSummarizer> makeSummarizer(std::shared_ptr<AudiosSyncer> syncer);
    [[nodiscard]] static std::shared_ptr<AudiosLive> makeLive(std::shared_ptr<AudiosSyncer> syncer);
    // The live channel, once startAudiosSync opened it.
    [[nodiscard]] const std::shared_ptr<AudiosLive>& live() const { return m_live; }

private:
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<ImportedAudioSummarizer> m_summarizer;
    std::shared_ptr<AudiosLive> m_live;
    std::unique_ptr<AudiosSyncIntro> m_intro;
};
