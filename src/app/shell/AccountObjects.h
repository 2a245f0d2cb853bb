#pragma once

#include "account/LoginRouter.h"

#include <memory>

class AccountAudiosSync;
class AuthSession;
class LoopbackSignInReturn;
class PendingSignIn;
class SessionSyncUploader;
class UserDefaults;

// The account subsystem's long-lived objects: built once by the program's start (production() is defined by the
// wiring) and handed by constructor to those that use them. The program has one account session, which every window
// shows and the delegate's account seam drives, and one sign-in under way: every opener of the sign-in page begins it
// on pendingSignIn, and the delegate checks each return link, from the desktop or from the loopback return, against
// that same one.
struct AccountObjects {
    std::shared_ptr<PendingSignIn> pendingSignIn;
    // Where the sign-in page hands the code back when the desktop cannot hand the return link over; the program's
    // start enables it. Built over pendingSignIn.
    std::shared_ptr<LoopbackSignInReturn> signInReturn;
    // The account as the rest of the program sees it. What is kept per account follows its every change through the
    // account change's steps, which the start hands it once their subsystems exist (AccountChangeFollower).
    std::shared_ptr<AuthSession> session;

    // The opener of the browser sign-in over these objects.
    [[nodiscard]] LoginRouter loginRouter() const { return LoginRouter(pendingSignIn, signInReturn); }

    // defaults: the store the session keeps the signed-in identity in; uploader: the session sync's, through which the
    // session deletes the account's synced sessions with the account; audios: the audios sync the session stops and
    // pushes around a change of account (none where the caller runs no audios sync: the Null one).
    [[nodiscard]] static std::shared_ptr<const AccountObjects> production(UserDefaults& defaults,
        std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios = nullptr);
    // A sign-in nobody begins (every return link is refused), and no session: the delegate's Null services.
    [[nodiscard]] static std::shared_ptr<const AccountObjects> signInOnly();
};
