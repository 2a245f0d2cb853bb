#pragma once

#include <QUrl>

#include <functional>

class PendingSignIn;

// Opens the browser sign-in page (the web base's login page in the UI language). The one way every
// page opens it: the sign-in is marked pending first, so that its return link is honoured.
class LoginRouter final {
public:
    // Asks the desktop to open a URL in the default browser; the answer is only logged.
    using Opener = std::function<bool(const QUrl&)>;
    explicit LoginRouter(Opener opener = {});
    LoginRouter(Opener opener, PendingSignIn& pending);

    void openSignIn() const;

private:
    Opener m_opener;
    PendingSignIn& m_pending;
};
