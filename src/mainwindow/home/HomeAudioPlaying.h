#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QVDictationPlayer;
class QVToastCenter;

// The shared player of dictation audio, as the home page uses it: which record plays, play or stop
// one, stop. The player reports a missing file or a failed start itself.
class HomeAudioPlaying {
public:
    virtual ~HomeAudioPlaying() = default;
    [[nodiscard]] virtual std::optional<QString> playingID() const = 0;
    // Stops when id plays; otherwise stops any playback and plays the file (none: no audio).
    virtual void toggle(const QString& id, const std::optional<QString>& audioFile) = 0;
    virtual void stop() = 0;
    // Called on the main thread whenever playingID changes.
    virtual void setOnChange(std::function<void()> changed) = 0;

    // Until the player exists: every toggle says playback is not available (toast and log line).
    [[nodiscard]] static std::shared_ptr<HomeAudioPlaying> makeNull(QVToastCenter& toasts);
    // Over the program's one dictation player.
    [[nodiscard]] static std::shared_ptr<HomeAudioPlaying> makeReal(std::shared_ptr<QVDictationPlayer> player);
};
