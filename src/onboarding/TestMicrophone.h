#pragma once

#include "dictation/DictationKeyClaims.h"
#include "dictation/MicMeter.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioCapture;
class AudioStream;
class UserDefaults;

// The level of the default input while the test key is held: a private capture stream, metered by the
// shared microphone meter. Main thread only; the stream's buffers are metered on the sound server's
// thread and the level is published on the main thread.
class MicLevelMonitor final : public QObject {
    Q_OBJECT
public:
    // capture: where the stream is opened (none: the platform's Null capture, which refuses every start).
    explicit MicLevelMonitor(std::shared_ptr<AudioCapture> capture, QObject* parent = nullptr);
    ~MicLevelMonitor() override;

    [[nodiscard]] const std::shared_ptr<AudioCapture>& capture() const { return m_capture; }

    // Opens the default input; a second start while running does nothing. A failure is logged and
    // leaves nothing open, so the next start tries again from scratch.
    void start();
    // Closes the input and publishes level 0; nothing when not running. The meter is kept.
    void stop();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] float level() const { return m_level; }
    // A provider for the home's waveform: the level, or 0 once the monitor is gone.
    [[nodiscard]] std::function<float()> levelProvider();
    // The frames of one metering buffer for a sample rate: rate / 40, within 512..2048.
    [[nodiscard]] static int bufferFrames(double sampleRate);
    // Applies one buffer's RMS over its duration (main thread).
    void applyLevel(float rms, double seconds);

Q_SIGNALS:
    void levelChanged(float level);

private:
    std::shared_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioStream> m_stream;
    MicMeter m_meter;
    float m_level = 0;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The onboarding's own push-to-talk: follows the dictation key inside the application (the bare Alt
// key while holdOptionToDictate is on, else the hot key's key) and, while it runs, claims the dictation
// keys from the program's claims. The key is followed from an application event filter that never swallows an
// event. The claim is released by stop() and by the object's end of life, so a closed or destroyed step never
// leaves the real dictation switched off.
class OnbPushToTalk final : public QObject, private DictationKeyClaims::Claimant {
    Q_OBJECT
public:
    // defaults: where the key held for dictation is set (it outlives the object); claims: where it claims the
    // program's dictation keys while it runs (none: it follows the keys inside the application only, and the
    // dictation keeps its keys).
    explicit OnbPushToTalk(
        const UserDefaults& defaults, std::shared_ptr<DictationKeyClaims> claims = nullptr, QObject* parent = nullptr);
    ~OnbPushToTalk() override;

    void start();
    void stop();
    [[nodiscard]] bool isDown() const { return m_isDown; }
    [[nodiscard]] bool watching() const { return m_watching; }

    // The key events the filter turns into isDown (tests feed them directly).
    void handleKey(int qtKey, quint32 nativeKeysym, Qt::KeyboardModifiers modifiers, bool press, bool autoRepeat);

Q_SIGNALS:
    void isDownChanged(bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The dictation shortcut as its global grab reports it: the grab holds the key on its own X connection, so
    // its events never reach the application's windows. Followed while holdOptionToDictate is off.
    [[nodiscard]] bool followsShortcut() const override;
    void shortcutChanged(bool down) override { setDown(down); }
    void setDown(bool down);

    const UserDefaults& m_defaults;
    std::shared_ptr<DictationKeyClaims> m_claims;
    bool m_isDown = false;
    bool m_watching = false;
    bool m_claimed = false;
};
