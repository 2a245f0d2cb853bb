#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The account session, connectors, MCP sync, usage ping and team dictionary.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class AccountServices {
public:
    virtual ~AccountServices() = default;
    virtual void refreshConnectorTermsIfDue(bool force) = 0;
    // One MCP round, the 300 s timer, then the pending upload; after an account change, a round and an upload.
    virtual void startMCPSync() = 0;
    // Restores the signed-in session; done runs on the main thread.
    virtual void restoreSession(std::function<void()> done) = 0;
    [[nodiscard]] virtual bool hasSignedInUser() const = 0;
    [[nodiscard]] virtual bool hasAuthToken() const = 0;
    [[nodiscard]] virtual bool hasStoredAuthEmail() const = 0;
    // The signed-in account's e-mail is one of the product's administrators (it decides which menus offer
    // the admin tools).
    [[nodiscard]] virtual bool signedInAsAdministrator() const { return false; }
    // Opens the browser sign-in page.
    virtual void openSignIn() = 0;
    // Trades a browser sign-in's one-time code, with the state and the verifier of the sign-in this program started,
    // for the token and completes the sign-in. done runs on the main thread: none when it completed, else what
    // went wrong, in the interface language.
    virtual void completeSignIn(const QString& code, const QString& state, const QString& verifier,
        std::function<void(std::optional<QString>)> done)
        = 0;
    // The connectivity monitor: on becoming online it flushes session sync and pings usage.
    virtual void startConnectivityMonitor() = 0;
    virtual void pingUsageIfDue() = 0;
    virtual void startTeamDictionary() = 0;

    [[nodiscard]] static std::shared_ptr<AccountServices> makeNull();
};
