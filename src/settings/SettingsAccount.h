#pragma once

#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QString>

#include <optional>

// What the settings pages ask of the account service.
class SettingsAccount {
public:
    virtual ~SettingsAccount() = default;
    // Sends the profile's full name to the account service; blocking, called off the main thread.
    virtual bool updateProfile(const QString& fullName, const QString& token) = 0;
    // Whether an e-mail belongs to an administrator.
    [[nodiscard]] virtual bool isAdminEmail(const std::optional<QString>& email) const = 0;
    // Opens the browser sign-in page, as the program's sign-in under way.
    virtual void openSignIn() = 0;
};

// No account service: nothing is sent, nobody is an administrator and no sign-in opens.
class NullSettingsAccount final : public SettingsAccount, public NullRole {
public:
    bool updateProfile(const QString&, const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio account, profilo non inviato"));
        return false;
    }
    [[nodiscard]] bool isAdminEmail(const std::optional<QString>&) const override { return false; }
    void openSignIn() override { qv::log(QStringLiteral("impostazioni: nessun servizio account, accesso non aperto")); }
};
