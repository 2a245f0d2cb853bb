#include "account/LoginRouter.h"

#include "account/PendingSignIn.h"
#include "core/Endpoints.h"
#include "platform/Log.h"

#include <QDesktopServices>

LoginRouter::LoginRouter(Opener opener)
    : LoginRouter(std::move(opener), PendingSignIn::shared())
{
}

LoginRouter::LoginRouter(Opener opener, PendingSignIn& pending)
    : m_opener(std::move(opener))
    , m_pending(pending)
{
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void LoginRouter::openSignIn() const
{
    m_pending.begin();
    const QUrl url = webLoginURL();
    qv::log(QStringLiteral("login: apro la pagina di accesso nel browser (") + url.toString() + QLatin1Char(')'));
    if (!m_opener(url))
        qv::log(QStringLiteral("login: nessun browser ha aperto la pagina di accesso"));
}
