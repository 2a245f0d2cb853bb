#pragma once

#include "audios/live/AudiosLiveInterfaces.h"
#include "core/SlotInventory.h"

#include <QtGlobal>

#include <optional>
#include <utility>

// The audios sync as the live channel needs it. Called from the channel's timers and socket, on any thread.
class AudiosLiveSync {
public:
    virtual ~AudiosLiveSync() = default;
    // The token and identity a sync run would use now; none while no run could (signed out, sync off).
    [[nodiscard]] virtual std::optional<AudiosLiveGate> gate() const = 0;
    // The cursor and epoch the last sync run stored.
    [[nodiscard]] virtual std::pair<qint64, std::optional<qint64>> cursorEpoch() const = 0;
    // Something new waits on the backend: a sync run, at once.
    virtual void pull() = 0;
};

// No sync: the channel never opens, and the log says why.
class NullAudiosLiveSync final : public AudiosLiveSync, public NullRole {
public:
    [[nodiscard]] std::optional<AudiosLiveGate> gate() const override;
    [[nodiscard]] std::pair<qint64, std::optional<qint64>> cursorEpoch() const override { return {}; }
    void pull() override;
};
