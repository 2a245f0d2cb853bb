#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Audio conversions done by outside tools (where the program needs AAC files): ffmpeg as a child process.
class AudioTools {
public:
    virtual ~AudioTools() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Encodes a WAV file as AAC in an MP4 audio file at the given bit rate. Nothing on success,
    // otherwise the reason.
    [[nodiscard]] virtual std::optional<QString> convertToAac(const QString& wavPath, const QString& m4aPath,
                                                              int bitRate, std::chrono::milliseconds timeout) = 0;

    static std::shared_ptr<AudioTools> makeNull();
    // ffmpeg found on PATH when it is there, else the Null tools.
    static std::shared_ptr<AudioTools> makeSystem();
};
