#pragma once

#include "core/SlotInventory.h"

#include <QString>

// Brings the resting bar's hint card of a word ("benvenuto", "disconnesso") onto the desktop, to look at it.
class RestingHintTrial {
public:
    virtual ~RestingHintTrial() = default;
    virtual void show(const QString& word) = 0;
};

// No bar to bring a card out of: nothing shows, and the log says so.
class NullRestingHintTrial final : public RestingHintTrial, public NullRole {
public:
    void show(const QString& word) override;
};
