#pragma once

#include <QString>

#include <chrono>
#include <optional>

class AudioTools;

// Encodes a WAV file as AAC in an MP4 audio file (.m4a) for a smaller upload: through the audio tools the
// caller holds when they are available, else ffmpeg as a child process; nothing on success, otherwise the reason.
namespace AacEncoder {
// ffmpeg is given timeout to finish.
std::optional<QString> encode(
    AudioTools& tools, const QString& wavPath, const QString& m4aPath, int bitRate, std::chrono::milliseconds timeout);
} // namespace AacEncoder
