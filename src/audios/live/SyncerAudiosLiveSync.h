#pragma once

#include "audios/live/AudiosLiveSync.h"

#include <memory>

class AudiosSyncer;

// The program's audios syncer: the channel opens while it could run, and asks it for a run.
class SyncerAudiosLiveSync final : public AudiosLiveSync {
public:
    explicit SyncerAudiosLiveSync(std::shared_ptr<AudiosSyncer> syncer);
    [[nodiscard]] std::optional<AudiosLiveGate> gate() const override;
    [[nodiscard]] std::pair<qint64, std::optional<qint64>> cursorEpoch() const override;
    void pull() override;
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }

private:
    std::shared_ptr<AudiosSyncer> m_syncer;
};
