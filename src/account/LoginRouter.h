#pragma once

#include <QUrl>

#include <functional>

// Opens the browser sign-in page (the web base's login page in the UI language).
class LoginRouter final {
public:
    // Asks the desktop to open a URL in the default browser; the answer is only logged.
    using Opener = std::function<bool(const QUrl&)>;
    explicit LoginRouter(Opener opener = {});

    void openSignIn() const;

private:
    Opener m_opener;
};
