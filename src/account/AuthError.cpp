/*
 * Turns the failures of account requests into text for the user in Italian or English, and picks
 * out the one that ends a session. A failure is a variant of three types: describe tries them in
 * turn, hands an AuthError to localizedDescription, passes a decoder's description through as it
 * is, and treats what is left as a refused token save. AuthSession uses the result both for its
 * error message and inside its log lines.
 */
#include "account/AuthError.h"

#include "core/Localization.h"

QString AuthError::localizedDescription() const
{
    switch (kind) {
    case Case::network:
        // The system's own words (in the log, from the client) are not in the interface language.
        return translate(QStringLiteral("Problema di connessione. Riprova tra poco."),
            QStringLiteral("Connection problem. Try again in a moment."));
    // The status goes into both languages before translate picks one: 503 reads "(503)" in either.
    // The reply body stays out of the text.
    case Case::server:
        return translate(QStringLiteral("Il servizio ha risposto in modo inatteso (%1). Riprova tra poco.").arg(status),
            QStringLiteral("The service replied unexpectedly (%1). Please try again shortly.").arg(status));
    case Case::invalidEmail:
        return translate(
            QStringLiteral("Indirizzo email non valido."), QStringLiteral("That email address isn't valid."));
    case Case::weakPassword:
        return translate(QStringLiteral("La password deve avere almeno 8 caratteri."),
            QStringLiteral("Your password must be at least 8 characters long."));
    case Case::emailTaken:
        return translate(QStringLiteral("Esiste già un account con questa email. Accedi invece di registrarti."),
            QStringLiteral("An account with this email already exists. Sign in instead of signing up."));
    case Case::invalidCredentials:
        return translate(QStringLiteral("Email o password non corretti."), QStringLiteral("Wrong email or password."));
    case Case::unauthorized:
        return translate(QStringLiteral("Sessione scaduta. Accedi di nuovo."),
            QStringLiteral("Your session has expired. Please sign in again."));
    case Case::signInCodeRefused:
        return translate(QStringLiteral("Questo accesso è scaduto o è già stato usato."),
            QStringLiteral("This sign-in has expired or was already used."));
    }
    // Reached only when kind holds a value outside the enumerators, since each case above returns.
    return {};
}

QString describe(const AuthFailure& failure)
{
    if (const auto* error = std::get_if<AuthError>(&failure))
        return error->localizedDescription();
    if (const auto* decoding = std::get_if<AuthDecodingError>(&failure))
        return decoding->description;
    // AuthTokenSaveError is the one alternative left here. A further type added to AuthFailure
    // would also get this text unless it is tested above.
    return translate(QStringLiteral("Accesso non salvato su questo computer: il portachiavi lo ha rifiutato. Riprova."),
        QStringLiteral("Your sign-in could not be saved on this computer: the keyring refused it. Please try again."));
}

// get_if gives null for a decoding or token-save failure, so those two answer false and
// refreshUser keeps the session.
bool isUnauthorized(const AuthFailure& failure)
{
    const auto* error = std::get_if<AuthError>(&failure);
    return error && error->kind == AuthError::Case::unauthorized;
}
