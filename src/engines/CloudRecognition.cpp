/*
 * Uploads a recorded clip as a multipart form and turns the reply into a recognition result. Clips
 * from the threshold size up are first squeezed to AAC through temporary files; if that fails or
 * saves nothing, the WAV is sent instead, so compression can never lose a dictation. The original
 * clip stays at hand throughout, because the form's duration and recognition fields are worked out
 * from the WAV.
 */
#include "engines/CloudRecognition.h"

#include "engines/AacEncoder.h"

#include "engines/EngineEnvironment.h"
#include "engines/EngineReply.h"
#include "engines/EngineTimeouts.h"
#include "engines/RecognitionPrompt.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace CloudRecognition {

QUrl cloudASRURL(const EngineEnvironment& environment)
{
    QUrl url = environment.apiBaseURL();
    url.setPath(QStringLiteral("/api/asr"));
    return url;
}

std::optional<QByteArray> compressForUpload(const EngineEnvironment& environment, const QByteArray& wav)
{
    // A fresh identifier for each file keeps simultaneous uploads from overwriting one another's
    // temporary files.
    auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    const QString wavPath = temporaryDirectory() + QStringLiteral("/qv-asr-") + uuid() + QStringLiteral(".wav");
    const QString m4aPath = temporaryDirectory() + QStringLiteral("/qv-asr-") + uuid() + QStringLiteral(".m4a");
    std::optional<QByteArray> compressed;
    QString failure;
    FileError written;
    if (!writeFileAtomically(wavPath, wav, written)) {
        failure = written.text;
    } else {
        // 32000 bits per second is about 4 KB of audio per second, so a one-minute clip shrinks to
        // roughly 240 KB.
        if (auto error = AacEncoder::encode(
                *environment.audioTools(), wavPath, m4aPath, 32000, environment.timeouts().audioConversion)) {
            failure = *error;
        } else if (auto bytes = readWholeFile(m4aPath, &failure)) {
            // An encoded file that is not smaller is dropped without a log line, since nothing
            // failed; the empty result makes the caller send the WAV.
            if (bytes->size() < wav.size())
                compressed = std::move(*bytes);
        }
    }
    if (!failure.isEmpty())
        qv::log(QStringLiteral("asr: compressione fallita (%1) → mando il WAV").arg(failure));
    // Reached on success and failure alike, so the recording does not stay on disk. Removing a
    // file that was never created does no harm.
    QFile::remove(wavPath);
    QFile::remove(m4aPath);
    return compressed;
}

// clip is the original WAV and audio the bytes to send; they differ after compression. The flag
// must match audio, as it picks the file name and content type the server sees.
QByteArray uploadBody(const EngineEnvironment& environment, const QByteArray& clip, const QByteArray& audio,
    bool compressed, const QByteArray& boundary)
{
    QByteArray body;
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
        + (compressed ? QByteArray("audio.m4a") : QByteArray("audio.wav")) + "\"\r\nContent-Type: "
        + (compressed ? QByteArray("audio/mp4") : QByteArray("audio/wav")) + "\r\n\r\n";
    body += audio;
    body += "\r\n";
    // The duration goes out with two decimals and a point: 3.456 seconds becomes "3.46".
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"seconds\"\r\n\r\n"
        + QByteArray::number(RecognitionPrompt::wavDuration(clip), 'f', 2) + "\r\n";
    for (const auto& [name, value] : RecognitionPrompt::recognitionFormFields(environment, clip))
        RecognitionPrompt::appendFormField(name, value, body, boundary);
    // The two trailing dashes mark the end of the form; without them the body is incomplete.
    body += "--" + boundary + "--\r\n";
    return body;
}

RecognitionResult transcribeCloud(
    const EngineEnvironment& environment, const QByteArray& clip, const QString& token, bool fast)
{
    // Shares the clip's bytes until the compressed ones replace them, so no copy of the recording
    // is made.
    QByteArray audio = clip;
    bool compressed = false;
    if (clip.size() >= compressionThreshold) {
        if (auto aac = compressForUpload(environment, clip)) {
            qv::log(QStringLiteral("asr: caricamento %1 KB in AAC invece di %2 KB in WAV")
                        .arg(aac->size() / 1024)
                        .arg(clip.size() / 1024));
            audio = std::move(*aac);
            compressed = true;
        }
    }
    // The header and the body must carry the same boundary, or the server cannot split the parts.
    const QByteArray boundary = RecognitionPrompt::newBoundary();
    HttpRequest request;
    request.method = "POST";
    request.url = cloudASRURL(environment);
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                       {"Authorization", "Bearer " + token.toUtf8()}};
    request.body = uploadBody(environment, clip, audio, compressed, boundary);
    const EngineTimeouts timeouts = environment.timeouts();
    request.timeout = fast ? timeouts.cloudRecognitionFast : timeouts.cloudRecognition;
    const HttpResult result = HttpClient::perform(request);
    // Tested before the general error check, so that a timeout is reported as status 0 and not as
    // a transport failure.
    if (result.error == HttpError::timedOut)
        return RecognitionResult::failure(EngineError::cloudStatus(0)); // nothing within the wait
    if (result.error != HttpError::none)
        return RecognitionResult::failure({EngineError::transport, HttpClient::describe(result)});
    const EngineReply reply = EngineReply::read(result);
    const QJsonValue text = reply.object ? reply.object->value(QStringLiteral("text")) : QJsonValue();
    // An empty text is a success here, unlike in the cloud cleanup: a clip without speech may well
    // have no words.
    if (text.isString())
        return RecognitionResult::success(text.toString());
    if (reply.refused())
        qv::log(QStringLiteral("asr: cloud ha rifiutato la richiesta (") + reply.failure + QLatin1Char(')'));
    // Also covers a reply that arrived without a usable text, so the status carried by the failure
    // can be a 200.
    return RecognitionResult::failure(EngineError::cloudStatus(result.response.status));
}

} // namespace CloudRecognition
