// Every page that offers a sign-in opens it the one way, which starts it with its own state and verifier: the return
// link that follows is honoured instead of being refused as one nobody asked for.
#include "support/BrowserStandIn.h"
#include "account/LoginRouter.h"
#include "account/LoopbackSignInReturn.h"
#include "account/AuthSession.h"
#include "account/PendingSignIn.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/ConnectorsPage.h"
#include "settings/MCPPage.h"
#include "settings/ServerSettingsAccount.h"
#include "settings/SettingsHost.h"
#include "support/FakeSettingsRoles.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(SignInOpeners, ConnectorsAndAssistantsPagesMarkTheSignInPending)
{
    BrowserStandIn browser;
    const auto pending = std::make_shared<PendingSignIn>(Clock::system());
    const LoginRouter router(pending, std::make_shared<LoopbackSignInReturn>(*pending));
    // The pages of a settings window whose account is the program's, signed out.
    const auto mcpServer = std::make_shared<ScriptedSettingsMCP>();
    mcpServer->tokenValue.reset();
    SettingsHost host(UserDefaults::standard(), Scheduler::main(),
        { .account = std::make_shared<ServerSettingsAccount>(router),
            .connectors = std::make_shared<ScriptedSettingsConnectors>(),
            .mcp = mcpServer });
    const QTemporaryDir folder;
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    AuthSession::Collaborators collaborators;
    collaborators.defaults = &defaults;
    AuthSession session(collaborators);
    ConnectorsPage connectors(host, session);
    MCPPage mcp(host, session);
    const struct {
        const char* page;
        std::function<void()> signIn;
    } rows[] = {
        { "connectors", [&connectors] { connectors.signIn(); } },
        { "assistants (MCP)", [&mcp] { mcp.signIn(); } },
        { "the router the audios section and the summaries use", [&router] { router.openSignIn(); } },
    };
    for (const auto& row : rows) {
        if (const auto earlier = pending->current())
            pending->finish(earlier->state);
        const qsizetype before = browser.opened.size();
        row.signIn();
        EXPECT_EQ(browser.opened.size(), before + 1) << row.page << ": the sign-in page was not opened";
        EXPECT_TRUE(pending->isPending()) << row.page << ": its return link would be refused";
    }
}

} // namespace
