#include "app/shell/AccountObjects.h"

#include "account/LoopbackSignInReturn.h"
#include "account/PendingSignIn.h"
#include "platform/Clock.h"

std::shared_ptr<const AccountObjects> AccountObjects::production()
{
    auto objects = std::make_shared<AccountObjects>();
    objects->pendingSignIn = std::make_shared<PendingSignIn>(Clock::system());
    objects->signInReturn = std::make_shared<LoopbackSignInReturn>(*objects->pendingSignIn);
    return objects;
}
