#pragma once

#include <QUrl>

#include <functional>

class LoopbackSignInReturn;
class PendingSignIn;

// Opens the browser sign-in page (the web base's login page in the UI language). The one way every page opens it:
// each sign-in gets its own state and verifier first, so that only its return is honoured.
class LoginRouter final {
public:
    // Asks the desktop to open a URL in the default browser; the answer is only logged.
    using Opener = std::function<bool(const QUrl&)>;
    explicit LoginRouter(Opener opener = {});
    LoginRouter(Opener opener, PendingSignIn& pending, LoopbackSignInReturn& loopback);

    void openSignIn() const;

private:
    Opener m_opener;
    PendingSignIn& m_pending;
    LoopbackSignInReturn& m_loopback;
};
