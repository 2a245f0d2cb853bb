/*
 * Puts together what the admin pages need from outside. program() starts from against(), which
 * sets the requests and the account, and adds the store, the scheduler and the hint trial. The
 * inventory goes to SlotAudit last, because it reports the slots as they are at that moment.
 */
#include "admin/AdminServices.h"

#include "admin/BackendAdminRequests.h"
#include "admin/DesktopRestingHintTrial.h"
#include "admin/SignedInAdminAccount.h"

#include <QtGlobal>

AdminServices AdminServices::against(const AdminClient::Bases& bases)
{
    AdminServices services;
    services.requests = std::make_shared<BackendAdminRequests>(bases);
    services.account = std::make_shared<SignedInAdminAccount>();
    return services;
}

AdminServices AdminServices::program(
    std::function<void(const QString& word)> showHintCard, UserDefaults& defaults, Scheduler& scheduler)
{
    AdminServices services = against(AdminClient::Bases::program());
    services.defaults = &defaults;
    services.scheduler = &scheduler;
    // Wrapping an empty function would throw once it was called; the Null role stays instead.
    if (showHintCard)
        services.hints = std::make_shared<DesktopRestingHintTrial>(std::move(showHintCard));
    // The variable counts as soon as it is set, even to an empty value.
    services.screenshotMode = qEnvironmentVariableIsSet("QUENVALE_UI_SHOTS");
    SlotAudit::check(services.slotInventory());
    return services;
}

SlotInventory AdminServices::slotInventory() const
{
    // A structured binding of every member: a member added to the services must be named here.
    // screenshotMode is a value, not a slot.
    const auto& [requests, account, hints, defaults, scheduler, screenshotMode] = *this;
    return SlotInventory("AdminServices")
        .role("requests", requests)
        .role("account", account)
        .role("hints", hints)
        .slot("defaults", defaults)
        .slot("scheduler", scheduler);
}
