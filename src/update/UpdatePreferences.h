#pragma once

#include "core/SlotInventory.h"

// What the user chose about updates.
class UpdatePreferences {
public:
    virtual ~UpdatePreferences() = default;
    // Whether an update found at launch is offered without being asked for.
    [[nodiscard]] virtual bool notifyEnabled() = 0;
};

// No choice to read: nothing is offered unasked, and the log says so.
class NullUpdatePreferences final : public UpdatePreferences, public NullRole {
public:
    [[nodiscard]] bool notifyEnabled() override;
};
