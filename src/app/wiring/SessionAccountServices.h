#pragma once

#include "app/shell/AccountServices.h"

#include "account/LoginRouter.h"
#include "connectors/McpSync.h"

#include <memory>

class AuthSession;
class SecretStore;
class SessionSyncWiring;
class TeamDictionarySync;
class UserDefaults;

// The account seam of the delegate on the real account session: launch restore, browser sign-in and
// its return, the signed-in checks of the start gate. It also hands the account token to the
// subsystems that send it (engines, lifetime statistics, agent summaries). The connectors, MCP,
// connectivity, usage and team pieces are other subsystems': until they land they log and do nothing.
class SessionAccountServices final : public AccountServices {
public:
    // defaults: the settings store the account's stored e-mail and the connectors' terms are kept in; mcp: what the MCP
    // rounds and upload passes reach (the program's history among them); router: the program's opener of the browser
    // sign-in; teamDictionary: the program's refresher of the stored team terms.
    SessionAccountServices(UserDefaults& defaults, AuthSession& session, std::shared_ptr<SessionSyncWiring> sync,
        MCPSync::Services mcp, LoginRouter router, std::shared_ptr<TeamDictionarySync> teamDictionary);

    void refreshConnectorTermsIfDue(bool force) override;
    void startMCPSync() override;
    void restoreSession(std::function<void()> done) override;
    bool hasSignedInUser() const override;
    bool hasAuthToken() const override;
    bool hasStoredAuthEmail() const override;
    bool signedInAsAdministrator() const override;
    void openSignIn() override;
    void completeSignIn(const QString& code, const QString& state, const QString& verifier,
        std::function<void(std::optional<QString>)> done) override;
    void startConnectivityMonitor() override;
    void pingUsageIfDue() override;
    void startTeamDictionary() override;

    // The desktop's Secret Service when one answers on the session bus, else the owner-only file of
    // the data folder; logs which.
    [[nodiscard]] static std::shared_ptr<SecretStore> openTokenStore();
    // The session sync and usage ping the launch steps start.
    [[nodiscard]] const std::shared_ptr<SessionSyncWiring>& sessionSync() const { return m_sync; }
    [[nodiscard]] const MCPSync::Services& mcpSync() const { return m_mcp; }
    [[nodiscard]] const std::shared_ptr<TeamDictionarySync>& teamDictionary() const { return m_teamDictionary; }

private:
    void notBuilt(const char* piece) const;

    UserDefaults& m_defaults;
    AuthSession& m_session;
    std::shared_ptr<SessionSyncWiring> m_sync;
    MCPSync::Services m_mcp;
    bool m_mcpStarted = false; // the launch started the MCP schedule
    LoginRouter m_router;
    std::shared_ptr<TeamDictionarySync> m_teamDictionary;
};
