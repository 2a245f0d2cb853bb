#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A short sound read into memory: interleaved signed 16-bit samples.
struct SoundClip {
    QString name;
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples;
};

// Short sounds on the default output. play() returns at once: the sound goes on in the background.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Reads a sound file; nullptr and the reason when it cannot be read.
    [[nodiscard]] virtual std::shared_ptr<const SoundClip> load(const QString& path, QString* error) = 0;
    // Starts the clip; one still playing is stopped first, so a cue restarts instead of layering.
    // The reason when nothing will be heard, none when the server took the stream.
    [[nodiscard]] virtual std::optional<QString> play(const std::shared_ptr<const SoundClip>& clip) = 0;

    static std::shared_ptr<SoundOutput> makeNull();
};
