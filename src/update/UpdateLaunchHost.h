#pragma once

#include "core/SlotInventory.h"

#include <QByteArray>

#include <functional>
#include <optional>

// What the launch check asks of the updater that runs it: the feed's body, whether the program is busy, and
// whether the user wants an offer nobody asked for.
class UpdateLaunchHost {
public:
    virtual ~UpdateLaunchHost() = default;
    // Answers once with the feed's body, or nothing when it could not be read; not at all once the owner is gone.
    virtual void fetchFeed(std::function<void(std::optional<QByteArray>)> done) = 0;
    [[nodiscard]] virtual bool isBusy() = 0;
    [[nodiscard]] virtual bool notifyEnabled() = 0;
};

// No updater: no feed is read, nothing is offered, and the log says so.
class NullUpdateLaunchHost final : public UpdateLaunchHost, public NullRole {
public:
    void fetchFeed(std::function<void(std::optional<QByteArray>)> done) override;
    [[nodiscard]] bool isBusy() override;
    [[nodiscard]] bool notifyEnabled() override;
};
