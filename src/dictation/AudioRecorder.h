#pragma once

#include "core/SlotInventory.h"
#include "dictation/MicMeter.h"
#include "platform/AudioCapture.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

class AudioClipWriter;
class AudioTools;
class Clock;

// Records the microphone for one dictation at a time into a temporary clip, keeps the signal
// statistics for the level meter and the end-of-capture verdict, and converts clips to the 16 kHz
// mono WAV recognition needs. A paused stream is kept ready so that a start costs only a resume.
class AudioRecorder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioRecorder)
public:
    // Failures of this recorder; code 1 microphone unavailable, 2 WAV conversion failed.
    struct Error {
        int code = 0;
        QString description;
    };
    struct StopOutcome {
        enum class Kind { ok, tooShort, noSignal, notRecording };
        Kind kind = Kind::notRecording;
        QString url; // ok
        double seconds = 0; // tooShort
        float peak = 0; // noSignal
        bool operator==(const StopOutcome&) const = default;
    };
    struct ClipStats {
        float peak = 0;
        float floor = 0;
    };

    static constexpr double minimumClipSeconds = 0.3;
    static constexpr double maximumCaptureSeconds = 120;

    // capture: the desktop's microphone; tools: what writes and converts the clips. The system clock unless one is
    // given.
    AudioRecorder(std::shared_ptr<AudioCapture> capture, std::shared_ptr<AudioTools> tools, Clock* clock = nullptr);
    ~AudioRecorder() override;

    // Prepares the paused stream on the default input, when none is kept (any thread).
    void warmUpEngine();
    // Main thread. On failure nothing is left running.
    [[nodiscard]] std::optional<Error> startRecording();
    StopOutcome stopRecording();
    // Drops the kept stream and resets the meter (devices added or removed, default input changed).
    void configurationChanged();
    [[nodiscard]] bool isRecording() const { return m_stream != nullptr; }
    [[nodiscard]] bool hasWarmEngine() const;

    // The sibling ".wav" of the clip, 16 kHz mono 16-bit (made while recording when it could be,
    // else converted now); none with the error filled in.
    [[nodiscard]] std::optional<QString> convertToWAV(const QString& clipPath, Error* error = nullptr);
    // The level the overlay draws, 0 to 1.
    [[nodiscard]] float meterLevel() const;
    // What it records from and converts with, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<AudioCapture>& capture() const { return m_capture; }
    [[nodiscard]] const std::shared_ptr<AudioTools>& tools() const { return m_tools; }

    [[nodiscard]] static ClipStats clipStats(QList<float> rmsValues);
    // The per-user folder of temporary clips (mode 0700, created when missing); empty when it
    // cannot be made safe (another owner, a symbolic link).
    [[nodiscard]] static QString temporaryClipsDirectory();
    // Removes clips older than the age from the temporary clips folder; returns how many.
    static int purgeTempRecordings(double ageSeconds, const QDateTime& now = QDateTime::currentDateTime());

    // Whether anyone hears the maximum duration, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // A capture passed the maximum duration (once per capture). Main thread.
    void maxDurationReached();

private:
    struct Shared;
    struct WarmEngine {
        std::unique_ptr<AudioStream> stream;
        AudioFormat format;
        std::optional<QString> device;
    };
    void teardown();
    [[nodiscard]] static QString wavPathFor(const QString& clipPath);
    // The clip and the WAV made beside it.
    static void removeClip(const QString& clipPath);
    std::unique_ptr<AudioStream> takeWarmEngine();
    void diag(const char* step, qint64 sinceStartNs) const;

    Clock& m_clock;
    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<AudioTools> m_tools;
    std::shared_ptr<Shared> m_shared; // the statistics and the file, shared with the audio thread
    std::unique_ptr<AudioStream> m_stream; // main thread
    std::optional<QString> m_currentURL;
    std::optional<QDateTime> m_startTime;
    mutable std::mutex m_warmLock;
    std::unique_ptr<WarmEngine> m_warm;
    // Clips whose WAV was made whole while they were recorded, until their conversion takes it.
    std::mutex m_liveWavLock;
    std::set<QString> m_liveWavClips;
};
