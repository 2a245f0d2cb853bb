#pragma once

#include "platform/AudioCapture.h"

#include <QString>

#include <memory>
#include <optional>

// Writes a capture to a file as it arrives (float samples in a CAF container).
class AudioClipWriter {
public:
    virtual ~AudioClipWriter() = default;
    // False when the samples could not be written.
    virtual bool write(const float* samples, qsizetype frames) = 0;
    virtual void close() = 0;
};

// Audio files: in-process reading, writing and 16 kHz mono conversion; AAC through ffmpeg.
class AudioTools {
public:
    struct Result {
        bool ok = false;
        QString message; // the failure, for the log and the error's description
    };

    virtual ~AudioTools() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // wavPath, when not empty: the 16 kHz mono WAV of convertToWav16kMono is made there while the
    // capture arrives; it exists after close() only when it holds the whole capture.
    virtual std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString& path, const AudioFormat& format, const QString& wavPath, QString* error)
        = 0;
    // Any readable file (WAV, CAF, FLAC...) to 16-bit little-endian PCM WAV, 16000 Hz, one channel.
    virtual Result convertToWav16kMono(const QString& source, const QString& destination) = 0;
    // To MPEG-4 AAC (.m4a) at the bit rate, with ffmpeg.
    virtual Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) = 0;
    // Any file ffmpeg can read (AAC .m4a included) to 16 kHz mono 16-bit WAV.
    virtual Result decodeToWav16kMono(const QString& source, const QString& destination) = 0;
    // Any file ffmpeg can read, written in the container with the audio codec ("copy" keeps the
    // stream as it is): the exported format is the one asked for, whatever the destination's name.
    // Not every implementation converts: the default says no.
    virtual Result transcode(
        const QString& source, const QString& destination, const QString& container, const QString& codec);
    // Duration in seconds read with ffprobe; none when it cannot be read.
    [[nodiscard]] virtual std::optional<double> durationSeconds(const QString& path) = 0;

    static std::shared_ptr<AudioTools> makeNull();
};
