#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class LoopbackSignInReturn;
class PendingSignIn;

// Opens the browser sign-in page (the web base's login page in the UI language). The one way every page opens it:
// each sign-in gets its own state and verifier first, so that only its return is honoured. Every router of the
// program is given the program's one pending sign-in and its loopback return (built over that pending sign-in).
class LoginRouter final {
public:
    // Asks the desktop to open a URL in the default browser; the answer is only logged.
    using Opener = std::function<bool(const QUrl&)>;
    LoginRouter(
        std::shared_ptr<PendingSignIn> pending, std::shared_ptr<LoopbackSignInReturn> loopback, Opener opener = {});

    void openSignIn() const;

private:
    std::shared_ptr<PendingSignIn> m_pending;
    std::shared_ptr<LoopbackSignInReturn> m_loopback;
    Opener m_opener;
};
