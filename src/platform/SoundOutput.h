#pragma once

#include <QByteArray>
#include <QObject>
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

// One sound of any length on the default output, which the caller can stop. Main thread only.
class SoundPlayback : public QObject {
    Q_OBJECT
public:
    // Ends the sound at once; finished is not emitted for a stopped sound.
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;

Q_SIGNALS:
    // Once, on the main thread: the sound reached its end (true) or the server ended the stream (false).
    void finished(bool successfully);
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
    // Starts a clip as a playback of its own, beside any cue; nullptr and the reason when the server
    // did not take the stream.
    [[nodiscard]] virtual std::unique_ptr<SoundPlayback> startPlayback(
        const std::shared_ptr<const SoundClip>& clip, QString* error)
        = 0;

    static std::shared_ptr<SoundOutput> makeNull();
};
