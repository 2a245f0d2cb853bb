/*
 * Builds the account bundle in two sizes. Both hold the pending sign-in and the loopback return
 * made over it; production() adds the session, while signInOnly() leaves that member unassigned.
 */
#include "app/shell/AccountObjects.h"

#include "account/AuthSession.h"
#include "account/LoopbackSignInReturn.h"
#include "account/PendingSignIn.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {
std::shared_ptr<AccountObjects> signInObjects()
{
    auto objects = std::make_shared<AccountObjects>();
    objects->pendingSignIn = std::make_shared<PendingSignIn>(Clock::system());
    // Built from the object pendingSignIn points to, so that one has to be made first.
    objects->signInReturn = std::make_shared<LoopbackSignInReturn>(*objects->pendingSignIn);
    return objects;
}
} // namespace

std::shared_ptr<const AccountObjects> AccountObjects::production(
    UserDefaults& defaults, std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios)
{
    auto objects = signInObjects();
    objects->session = std::make_shared<AuthSession>(
        AuthSession::Collaborators::production(defaults, std::move(uploader), std::move(audios)));
    return objects;
}

std::shared_ptr<const AccountObjects> AccountObjects::signInOnly()
{
    return signInObjects();
}
