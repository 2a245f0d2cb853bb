/*
 * Maps each reason a summary can fail to a log name, to the action open to the user and to a text
 * in Italian or English. The functions keep no state and depend only on the failure passed in,
 * apart from the UI language behind the texts. The two predicates never overlap: two reasons call
 * for signing in, four for trying again, and cloudOff for neither, since only a changed setting
 * helps there.
 */
#include "audios/summary/ImportedAudioAIFailure.h"

#include "core/Localization.h"

namespace ImportedAudioAI {

QString rawValue(ImportedAudioAIFailure failure)
{
    // No default branch, so a compiler that checks enum switches can point out a case added
    // without a name here.
    switch (failure) {
    case ImportedAudioAIFailure::notSignedIn:
        return QStringLiteral("notSignedIn");
    case ImportedAudioAIFailure::sessionExpired:
        return QStringLiteral("sessionExpired");
    case ImportedAudioAIFailure::cloudOff:
        return QStringLiteral("cloudOff");
    case ImportedAudioAIFailure::rateLimited:
        return QStringLiteral("rateLimited");
    case ImportedAudioAIFailure::offline:
        return QStringLiteral("offline");
    case ImportedAudioAIFailure::serviceUnavailable:
        return QStringLiteral("serviceUnavailable");
    case ImportedAudioAIFailure::badOutput:
        return QStringLiteral("badOutput");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

bool needsSignIn(ImportedAudioAIFailure failure)
{
    return failure == ImportedAudioAIFailure::notSignedIn || failure == ImportedAudioAIFailure::sessionExpired;
}

// A new failure counts as not retryable until it is listed here.
bool isRetryable(ImportedAudioAIFailure failure)
{
    return failure == ImportedAudioAIFailure::rateLimited || failure == ImportedAudioAIFailure::offline
        || failure == ImportedAudioAIFailure::serviceUnavailable || failure == ImportedAudioAIFailure::badOutput;
}

QString message(ImportedAudioAIFailure failure)
{
    switch (failure) {
    case ImportedAudioAIFailure::notSignedIn:
        return translate(QStringLiteral("Accedi per riassumere questo audio. La trascrizione resta intatta."),
            QStringLiteral("Sign in to summarise this audio. Your transcript is untouched."));
    case ImportedAudioAIFailure::sessionExpired:
        return translate(QStringLiteral("La sessione è scaduta. Accedi di nuovo per riassumere questo audio."),
            QStringLiteral("Your session has expired. Sign in again to summarise this audio."));
    // The summarizer checks this setting before the token, so a signed-out user with cloud cleanup
    // off sees this text and not the one about signing in.
    case ImportedAudioAIFailure::cloudOff:
        return translate(QStringLiteral("La pulizia AI in cloud è spenta su questo computer, quindi Quenvale non invia "
                                        "la trascrizione per riassumerla."),
            QStringLiteral("Cloud AI cleanup is turned off on this computer, so Quenvale won't send the transcript to "
                           "summarise it."));
    case ImportedAudioAIFailure::rateLimited:
        return translate(QStringLiteral("Troppi riassunti di fila. Riprova tra un minuto."),
            QStringLiteral("Too many summaries in a row. Try again in a minute."));
    case ImportedAudioAIFailure::offline:
        return translate(
            QStringLiteral("Quenvale non raggiunge il servizio dei riassunti. Controlla la connessione e riprova."),
            QStringLiteral(
                "Quenvale couldn't reach the summary service. Check your internet connection and try again."));
    case ImportedAudioAIFailure::serviceUnavailable:
        return translate(QStringLiteral("Il servizio dei riassunti non risponde. Riprova tra poco."),
            QStringLiteral("The summary service isn't answering right now. Try again in a moment."));
    // The summarizer also uses this reason for a transcript that is empty after trimming, in which
    // case no request was sent. The text therefore speaks of the audio and not of the service.
    case ImportedAudioAIFailure::badOutput:
        return translate(QStringLiteral("Non è stato possibile riassumere questo audio. Riprova."),
            QStringLiteral("Could not summarise this audio. Try again."));
    }
    return {};
}

} // namespace ImportedAudioAI
