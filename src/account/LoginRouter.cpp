#include "account/LoginRouter.h"

#include "account/LoopbackSignInReturn.h"
#include "account/PendingSignIn.h"
#include "core/Endpoints.h"
#include "platform/Log.h"

#include <QDesktopServices>
#include <QUrlQuery>

LoginRouter::LoginRouter(
    std::shared_ptr<PendingSignIn> pending, std::shared_ptr<LoopbackSignInReturn> loopback, Opener opener)
    : m_pending(std::move(pending))
    , m_loopback(std::move(loopback))
    , m_opener(std::move(opener))
{
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void LoginRouter::openSignIn() const
{
    const PendingSignIn::Start start = m_pending->begin();
    QUrl page = webLoginURL();
    // The log names the page without the sign-in's state and challenge.
    qv::log(QStringLiteral("login: apro la pagina di accesso nel browser (") + page.toString() + QLatin1Char(')'));
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("state"), start.state);
    query.addQueryItem(QStringLiteral("code_challenge"), start.challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // Without a handler of the return link the page hands the code back over loopback.
    if (const std::optional<QUrl> back = m_loopback->returnAddress()) {
        query.addQueryItem(QStringLiteral("return"), back->toString(QUrl::FullyEncoded));
        qv::log(QStringLiteral("login: la pagina restituisce l'accesso su loopback (porta %1)").arg(back->port()));
    }
    page.setQuery(query);
    // Whatever opens the browser has the address in its command line, which every user of the computer can read:
    // it gets the loopback start address, which sends only this user's browser on to the page.
    const std::optional<QUrl> address = m_loopback->startAddress(page);
    if (!address || !m_opener(*address))
        qv::log(QStringLiteral("login: nessun browser ha aperto la pagina di accesso"));
}
