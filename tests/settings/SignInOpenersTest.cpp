// Every page that offers a sign-in opens it the one way, which starts it with its own state and verifier: the return
// link that follows is honoured instead of being refused as one nobody asked for.
#include "support/BrowserStandIn.h"
#include "account/LoginRouter.h"
#include "account/PendingSignIn.h"
#include "settings/ConnectorsPage.h"
#include "settings/MCPPage.h"
#include "settings/SettingsPrivacyData.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(SignInOpeners, ConnectorsAndAssistantsPagesMarkTheSignInPending)
{
    BrowserStandIn browser;
    const struct {
        const char* page;
        std::function<void()> signIn;
    } rows[] = {
        { "connectors", ConnectorsPage::production().signIn },
        { "assistants (MCP)", MCPPage::production(std::make_shared<NullSettingsPrivacyData>()).signIn },
        { "the router the audios section and the summaries use", [] { LoginRouter().openSignIn(); } },
    };
    for (const auto& row : rows) {
        if (const auto earlier = PendingSignIn::shared().current())
            PendingSignIn::shared().finish(earlier->state);
        const qsizetype before = browser.opened.size();
        row.signIn();
        EXPECT_EQ(browser.opened.size(), before + 1) << row.page << ": the sign-in page was not opened";
        EXPECT_TRUE(PendingSignIn::shared().isPending()) << row.page << ": its return link would be refused";
    }
}

} // namespace
