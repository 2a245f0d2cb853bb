#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AudioTools;

// Encodes a WAV file as AAC in an MP4 audio file (.m4a) for a smaller upload: through the audio tools the
// caller holds when they are available, else ffmpeg as a child process. The encoder can be replaced (tests);
// nothing on success, otherwise the reason.
namespace AacEncoder {
using Encode = std::function<std::optional<QString>(const QString& wavPath, const QString& m4aPath, int bitRate)>;

std::optional<QString> encode(AudioTools& tools, const QString& wavPath, const QString& m4aPath, int bitRate);
// ffmpeg from PATH with a deadline.
std::optional<QString> encodeWithFfmpeg(const QString& wavPath, const QString& m4aPath, int bitRate,
                                        std::chrono::milliseconds timeout);

// Replaces the encoder for the guard's lifetime.
class Scoped final {
public:
    explicit Scoped(Encode encode);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    Encode m_previous;
};
} // namespace AacEncoder
