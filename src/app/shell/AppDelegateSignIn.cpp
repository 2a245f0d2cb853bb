#include "app/shell/AppDelegate.h"

#include "account/PendingSignIn.h"
#include "app/shell/DeepLink.h"
#include "app/shell/ShellSettings.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QPointer>

// Deep links (a connector's return, a browser sign-in's return) and the sign-in and welcome cards.

void AppDelegate::handleDeepLink(const QStringList& links)
{
    for (const QString& text : links) {
        const std::optional<DeepLink> link = DeepLink::parse(text);
        if (!link)
            continue;
        if (link->kind == DeepLink::Kind::connectorReturn) {
            qv::log(QStringLiteral("connettori: ritorno dal browser (deep link)")
                + (link->failed ? QStringLiteral(" — non riuscito") : QString()));
            if (!link->failed)
                m_services.account->refreshConnectorTermsIfDue(true);
            Q_EMIT connectorReturned();
            continue;
        }
        // Only the sign-in this program started may complete: its state comes back with the code, which only
        // this program's verifier turns into a token. A link from anywhere else could sign the user into someone
        // else's account.
        const std::optional<QString> verifier
            = link->code.isEmpty() ? std::nullopt : m_pendingSignIn.claim(link->state);
        if (!verifier) {
            qv::log(
                QStringLiteral("accesso: link di ritorno rifiutato, non appartiene all'accesso aperto da Quenvale"));
            refuseSignInReturn(translate(
                QStringLiteral("Quenvale ha rifiutato un ritorno di accesso che non aveva avviato o che era già stato "
                               "usato: l'account non è cambiato."),
                QStringLiteral(
                    "Quenvale refused a sign-in return it had not started, or one already used: your account did not "
                    "change.")));
            continue;
        }
        QPointer<AppDelegate> weak(this);
        const QString code = link->code;
        const QString state = link->state;
        onMain(this, [weak, code, state, verifier] {
            if (!weak)
                return;
            weak->m_services.account->completeSignIn(
                code, state, *verifier, [weak, state](std::optional<QString> problem) {
                    if (!weak)
                        return;
                    if (problem) {
                        weak->m_pendingSignIn.release(state);
                        weak->refuseSignInReturn(problem->isEmpty()
                                ? translate(QStringLiteral("L'accesso non è stato completato."),
                                    QStringLiteral("The sign-in was not completed."))
                                : *problem);
                        return;
                    }
                    weak->m_pendingSignIn.finish(state);
                    weak->m_services.home->dismissHintCard();
                    // Back from the browser, signed in: the program shows itself, as after any sign-in.
                    if (weak->m_services.account->hasSignedInUser())
                        weak->showMainWindowAfterSignIn();
                });
        });
    }
}

void AppDelegate::refuseSignInReturn(const QString& what)
{
    showStatusWarning(translate(QStringLiteral("Accesso non riuscito"), QStringLiteral("Sign-in failed")),
        what + QLatin1Char(' ')
            + translate(QStringLiteral("Per accedere, avvia di nuovo l'accesso da Quenvale."),
                QStringLiteral("To sign in, start the sign-in again from Quenvale.")),
        WarningReach::notificationToo);
}

void AppDelegate::openSignIn()
{
    m_services.account->openSignIn();
}

void AppDelegate::showSignInCard()
{
    QPointer<AppDelegate> weak(this);
    m_services.home->showSignInCard(ShellSettings::hasStoredAuthEmail(m_defaults), [weak] {
        if (weak)
            weak->openSignIn();
    });
    if (m_services.home->isHintCardVisible())
        return;
    // No card to show it: the refused dictation opens the sign-in page itself and the tray says why.
    openSignIn();
    showStatusWarning(translate(QStringLiteral("Accesso richiesto"), QStringLiteral("Sign-in required")),
        translate(QStringLiteral("Accedi per dettare: la pagina di accesso è aperta nel browser."),
            QStringLiteral("Sign in to dictate: the sign-in page is open in your browser.")));
}

void AppDelegate::showWelcomeCard()
{
    if (ShellSettings::restingHintWelcomeShown(m_defaults))
        return;
    // Another card on screen: the welcome stays due for a later press.
    if (m_services.home->isHintCardVisible())
        return;
    ShellSettings::markRestingHintWelcomeShown(m_defaults);
    m_services.home->showWelcomeCard();
}
