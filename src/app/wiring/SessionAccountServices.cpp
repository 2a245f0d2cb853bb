/*
 * Answers the shell's account questions and requests by passing them to the session, the stored
 * token and e-mail, the sync wiring and the MCP and team services. The state it adds is whether
 * MCP sync was started. Browser sign-in takes two calls: openSignIn sends the user out through the
 * router, and completeSignIn later gives the returned code to the session and turns its yes or no
 * into an optional problem text.
 */
#include "app/wiring/SessionAccountServices.h"

#include "connectors/ConnectorTerms.h"
#include "connectors/McpSync.h"

#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "admin/AdminCheck.h"
#include "app/wiring/SessionSyncWiring.h"
#include "core/Settings.h"
#include "personalization/team/TeamDictionarySync.h"
#include "platform/AppPaths.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/FallbackSecretStore.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/linux/LinuxFacilities.h"

SessionAccountServices::SessionAccountServices(UserDefaults& defaults, AuthSession& session,
    std::shared_ptr<SessionSyncWiring> sync, MCPSync::Services mcp, LoginRouter router,
    std::shared_ptr<TeamDictionarySync> teamDictionary)
    : m_defaults(defaults)
    , m_session(session)
    , m_sync(std::move(sync))
    , m_mcp(std::move(mcp))
    , m_router(std::move(router))
    , m_teamDictionary(std::move(teamDictionary))
{
    // Checks the member, because the mcp parameter has been moved from by now.
    SlotAudit::check(m_mcp.slotInventory());
}

std::shared_ptr<SecretStore> SessionAccountServices::openTokenStore()
{
    QString reason;
    // Made in both cases: it is the second store behind the Secret Service when there is one, and
    // the only store otherwise.
    auto file = std::make_shared<OwnerOnlyFileSecretStore>(applicationSupportDirectory() + QStringLiteral("/secrets"));
    if (auto service = LinuxFacilities::makeSecretServiceStore(&reason)) {
        qv::log(QStringLiteral("auth keychain: token nel Secret Service del desktop"));
        return std::make_shared<FallbackSecretStore>(service, file);
    }
    qv::log(QStringLiteral("auth keychain: %1; token in un %2").arg(reason, file->describe()));
    return file;
}

void SessionAccountServices::notBuilt(const char* piece) const
{
    qv::log(QStringLiteral("account: %1 non ancora presente in questa build").arg(QLatin1String(piece)));
}

void SessionAccountServices::refreshConnectorTermsIfDue(bool force)
{
    ConnectorTerms::refreshConnectorTermsIfDue(force, m_defaults);
}
// std::exchange returns the old flag while setting it, so the first call sees false and starts the
// schedule, and the second sees true and goes to accountChanged.
void SessionAccountServices::startMCPSync()
{
    // The launch starts the schedule; every later call (an account change) runs a round and an upload pass.
    if (std::exchange(m_mcpStarted, true))
        MCPSync::accountChanged(m_mcp);
    else
        MCPSync::start(m_mcp);
}
void SessionAccountServices::startConnectivityMonitor()
{
    m_sync->startConnectivityMonitor();
}
void SessionAccountServices::pingUsageIfDue()
{
    m_sync->pingUsageIfDue();
}
void SessionAccountServices::startTeamDictionary()
{
    m_teamDictionary->start();
}

void SessionAccountServices::restoreSession(std::function<void()> done)
{
    m_session.restoreAtLaunch(std::move(done));
}

bool SessionAccountServices::hasSignedInUser() const
{
    return m_session.user().has_value();
}

bool SessionAccountServices::hasAuthToken() const
{
    return ::authToken().has_value();
}

bool SessionAccountServices::hasStoredAuthEmail() const
{
    // The :: reaches the free function, which this method's own name would otherwise hide.
    return ::hasStoredAuthEmail(m_defaults);
}

bool SessionAccountServices::signedInAsAdministrator() const
{
    const auto& user = m_session.user();
    return isAdminEmail(user ? std::optional<QString>(user->email) : std::nullopt);
}

void SessionAccountServices::openSignIn()
{
    m_router.openSignIn();
}

// done gets nullopt on success and a text on failure. That text can be empty, so a caller must
// test whether the optional holds a value, not whether the text is empty.
void SessionAccountServices::completeSignIn(const QString& code, const QString& state, const QString& verifier,
    std::function<void(std::optional<QString>)> done)
{
    // Should the session be gone when the answer comes, this pointer is null and the failure is
    // reported with an empty text.
    QPointer<AuthSession> session(&m_session);
    m_session.completeBrowserSignIn(code, state, verifier, [session, done = std::move(done)](bool completed) {
        std::optional<QString> problem;
        if (!completed)
            problem = session ? session->errorMessage().value_or(QString()) : QString();
        if (problem)
            qv::log(QStringLiteral("login: accesso dal browser non completato: ") + *problem);
        if (done)
            done(problem);
    });
}
