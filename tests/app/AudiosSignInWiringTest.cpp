// The audios section's sign-in, as the program wires it, opens the browser the one way: the sign-in is
// marked pending, so the return link that follows is honoured.
#include "account/PendingSignIn.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/MainWindowPages.h"
#include "audios/views/AudiosSignIn.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/BrowserStandIn.h"

#include <gtest/gtest.h>

TEST(AudiosSignInWiring, TheAudiosSectionsSignInMarksItPending)
{
    BrowserStandIn browser;
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    const AudiosSectionServices services = MainWindowPages::audiosServices(
        *HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
            UserDefaults::standard(), DesktopFacilities::loaded()),
        *account, nullptr);
    ASSERT_TRUE(services.signIn);
    services.signIn->openSignIn();
    EXPECT_EQ(browser.opened.size(), 1) << "the sign-in page was not opened";
    EXPECT_TRUE(account->pendingSignIn->isPending()) << "its return link would be refused";
}
