#pragma once

#include "core/SlotInventory.h"

// The microphone's level while the home listens, 0…1, read on every frame of a wave. Main thread only.
class ListeningLevel {
public:
    virtual ~ListeningLevel() = default;
    [[nodiscard]] virtual float level() const = 0;
};

// No microphone level: the wave lies flat (said once).
class NullListeningLevel final : public ListeningLevel, public NullRole {
public:
    [[nodiscard]] float level() const override;

private:
    mutable bool m_said = false;
};
