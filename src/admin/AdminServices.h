#pragma once

#include "admin/AdminAccount.h"
#include "admin/AdminRequests.h"
#include "admin/RestingHintTrial.h"
#include "core/SlotInventory.h"

#include <functional>
#include <memory>

class Scheduler;
class UserDefaults;

// What the admin pages need from outside: the requests, the account they are asked as, and the bar whose hint
// cards the developer section brings out. Tests give their own; an unfilled role is the Null one.
struct AdminServices {
    std::shared_ptr<AdminRequests> requests = std::make_shared<NullAdminRequests>();
    std::shared_ptr<AdminAccount> account = std::make_shared<NullAdminAccount>();
    std::shared_ptr<RestingHintTrial> hints = std::make_shared<NullRestingHintTrial>();
    // The store a user's insights hear the account switch on and the scheduler their cards move on (none: the
    // cards stand in place and no switch is heard, which the insights say in the log).
    UserDefaults* defaults = nullptr;
    Scheduler* scheduler = nullptr;
    // Views that show a preview instead of loading (the screenshot mode).
    bool screenshotMode = false;

    // The program's bases, the signed-in account and the program's bar, whose hint card showHintCard brings out
    // (empty: the Null bar); the insights on the store and the scheduler given, which outlive the services.
    [[nodiscard]] static AdminServices program(
        std::function<void(const QString& word)> showHintCard, UserDefaults& defaults, Scheduler& scheduler);
    // The endpoints at the bases, asked as the signed-in account; no bar.
    [[nodiscard]] static AdminServices against(const AdminClient::Bases& bases);
    // The three roles and the insights' store and scheduler, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
};
