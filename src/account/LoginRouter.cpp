#include "account/LoginRouter.h"

#include "account/LoopbackSignInReturn.h"
#include "account/PendingSignIn.h"
#include "core/Endpoints.h"
#include "platform/Log.h"

#include <QDesktopServices>
#include <QUrlQuery>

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
    QUrl url = webLoginURL();
    qv::log(QStringLiteral("login: apro la pagina di accesso nel browser (") + url.toString() + QLatin1Char(')'));
    // Without a handler of the return link the page hands it back over loopback (the address is not logged: its
    // path is the sign-in's secret).
    if (const std::optional<QUrl> back = LoopbackSignInReturn::shared().returnAddress()) {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("return"), back->toString(QUrl::FullyEncoded));
        url.setQuery(query);
        qv::log(QStringLiteral("login: la pagina restituisce l'accesso su loopback (porta %1)").arg(back->port()));
    }
    if (!m_opener(url))
        qv::log(QStringLiteral("login: nessun browser ha aperto la pagina di accesso"));
}
