#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    [[nodiscard]] bool isUsable() const { return sampleRate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;
};

// One capture stream from an input. It is opened paused, so that a start costs only a resume.
class AudioStream {
public:
    // Interleaved float samples; called on the sound server's thread.
    using BufferHandler = std::function<void(const float* samples, qsizetype frames, const AudioFormat& format)>;
    virtual ~AudioStream() = default;
    [[nodiscard]] virtual AudioFormat format() const = 0;
    // The input the stream records from (its server name).
    [[nodiscard]] virtual QString sourceName() const = 0;
    virtual bool start(BufferHandler handler, QString* error) = 0;
    // After it returns the handler is not called again; the audio still buffered is delivered first.
    virtual void stop() = 0;
};

// The microphone side of the sound server.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // A paused stream on the input (empty: the default input); nullptr with the reason in error.
    virtual std::unique_ptr<AudioStream> openStream(const QString& source, QString* error) = 0;
    // The default input's server name; none when it cannot be read in time.
    [[nodiscard]] virtual std::optional<QString> defaultSourceName() = 0;

    static std::shared_ptr<AudioCapture> makeNull();
};
