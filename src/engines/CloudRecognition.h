#pragma once

#include "engines/EngineError.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

class AudioTools;
class EngineEnvironment;

// The backend's recognition endpoint: one clip in a multipart form, the recognized text back.
namespace CloudRecognition {
QUrl cloudASRURL(const EngineEnvironment& environment);
// Clips of at least this many bytes are compressed to AAC before the upload.
constexpr qsizetype compressionThreshold = 122880;
// The text of a 200 reply, unchanged; a request that runs out of time is cancelled.
RecognitionResult transcribeCloud(
    const EngineEnvironment& environment, const QByteArray& clip, const QString& token, bool fast);
// The AAC bytes when the conversion worked and is smaller than the WAV; nothing to send the WAV.
std::optional<QByteArray> compressForUpload(const EngineEnvironment& environment, const QByteArray& wav);
// The multipart body; the seconds always come from the WAV.
QByteArray uploadBody(const EngineEnvironment& environment, const QByteArray& clip, const QByteArray& audio,
    bool compressed, const QByteArray& boundary);
} // namespace CloudRecognition
