/*
 * Picks a sentence by the error's code and hands its Italian and English wording to translate.
 * Apart from the code only the HTTP status is read, and no state is kept, so the same error in the
 * same language gives the same sentence.
 */
#include "dictation/pipeline/RecognitionFailureText.h"

#include "core/Localization.h"

namespace RecognitionFailureText {

QString forUser(const EngineError& error)
{
    switch (error.code) {
    case EngineError::serverNotResponding:
        return translate(QStringLiteral("Il riconoscimento vocale non risponde"),
            QStringLiteral("Speech recognition is not responding"));
    case EngineError::transport:
        return translate(QStringLiteral("Il collegamento con il riconoscimento vocale si è interrotto"),
            QStringLiteral("The connection to speech recognition broke off"));
    case EngineError::invalidServerReply:
        return translate(QStringLiteral("Il riconoscimento vocale ha dato una risposta non valida"),
            QStringLiteral("Speech recognition gave an invalid answer"));
    case EngineError::cloudHttp:
        // Status 0 is taken as no HTTP answer at all, so no number is shown; a 503 gives "Cloud
        // recognition answered with error 503".
        if (error.httpStatus == 0)
            return translate(QStringLiteral("Il riconoscimento nel cloud non ha risposto"),
                QStringLiteral("Cloud recognition did not answer"));
        return translate(
            QStringLiteral("Il riconoscimento nel cloud ha risposto con l'errore %1").arg(error.httpStatus),
            QStringLiteral("Cloud recognition answered with error %1").arg(error.httpStatus));
    case EngineError::fileUnreadable:
        return translate(
            QStringLiteral("La registrazione non si può leggere"), QStringLiteral("The recording cannot be read"));
    // Codes without a sentence of their own fall through to the general one below, so a newly
    // added code still gets a text.
    default:
        break;
    }
    return translate(QStringLiteral("La trascrizione non è riuscita"), QStringLiteral("Transcription failed"));
}

} // namespace RecognitionFailureText
