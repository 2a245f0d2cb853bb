/*
 * Reads the clip once, then picks the cloud or the local recognizer for those bytes. The choice
 * depends on the engine setting, the token and the clip size, and a failed cloud request reaches
 * the local recognizer only if the fallback setting allows it.
 */
#include "engines/SpeechRecognizer.h"

#include "engines/CloudRecognition.h"
#include "engines/EngineEnvironment.h"
#include "engines/EngineSettings.h"
#include "engines/RecognizedTextCleanup.h"
#include "engines/WhisperServer.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QElapsedTimer>

namespace SpeechRecognizer {

RecognitionResult transcribe(
    const std::shared_ptr<const EngineEnvironment>& environment, const QString& clipPath, bool fast)
{
    QString readError;
    const auto clip = readWholeFile(clipPath, &readError);
    if (!clip)
        return RecognitionResult::failure({EngineError::fileUnreadable, readError});
    const auto token = environment->authToken();
    const QString engine = EngineSettings::asrEngine(environment->defaults());

    // Says why the cloud was not chosen; it is used only for the debug log line.
    QString reason;
    bool cloud = false;
    if (engine == QStringLiteral("cloud")) {
        // The token is checked first, and cloud becomes true only when there is one, which is what
        // lets the request below dereference it. A clip of exactly cloudClipLimit bytes still goes
        // to the cloud.
        if (!token)
            reason = QStringLiteral("nessun account");
        else if (clip->size() > cloudClipLimit)
            reason = QStringLiteral("clip troppo grande (%1 byte)").arg(clip->size());
        else
            cloud = true;
    } else {
        reason = QStringLiteral("asrEngine=") + engine;
    }

    if (!cloud) {
        if (EngineSettings::debugMode(environment->defaults()))
            qv::log(QStringLiteral("asr: locale (") + reason + QLatin1Char(')'));
        return transcribeLocal(environment, *clip, fast);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const RecognitionResult result = CloudRecognition::transcribeCloud(*environment, *clip, *token, fast);
    if (result.ok()) {
        qv::log(QStringLiteral("asr: cloud %1 ms").arg(elapsed.elapsed()));
        // The cloud text is cleaned here, while transcribeLocal cleans its own before returning
        // it.
        return RecognitionResult::success(RecognizedTextCleanup::cleanRecognizedText(*environment, *result.text));
    }
    qv::log(QStringLiteral("asr: cloud fallito (") + result.error.description + QStringLiteral(") → locale"));
    if (EngineSettings::asrCloudFallbackLocal(environment->defaults()))
        return transcribeLocal(environment, *clip, fast);
    return result;
}

} // namespace SpeechRecognizer
