#pragma once

#include "core/SlotInventory.h"

// Stops the speech and language-model servers before the updated program is started; the shell owns them.
class EngineShutdown {
public:
    virtual ~EngineShutdown() = default;
    virtual void stopEngines() = 0;
};

// No engines known: nothing is stopped, and the log says so.
class NullEngineShutdown final : public EngineShutdown, public NullRole {
public:
    void stopEngines() override;
};
