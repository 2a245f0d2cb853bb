#pragma once

#include "uikit/QVToastCenter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioTools;
class SoundOutput;
class SoundPlayback;

// The one player of archived dictation audio. A row's play button toggles its dictation; every row
// reads playingID to show its play or stop state. Main thread only.
class QVDictationPlayer final : public QObject {
    Q_OBJECT
public:
    using Toast = std::function<void(const QString& text, QVToastCenter::Kind kind)>;

    // output: where the audio plays; tools: what decodes an archived file the output cannot read. toast: where
    // the failures are shown; the shared toast centre when empty.
    QVDictationPlayer(std::shared_ptr<SoundOutput> output, std::shared_ptr<AudioTools> tools, Toast toast = {});
    ~QVDictationPlayer() override;
    Q_DISABLE_COPY_MOVE(QVDictationPlayer)

    // Starts the dictation's audio, or stops it when it is the one playing. True when it started playback
    // or stopped the same dictation; false when playback did not start (a toast says why).
    bool toggle(const QString& id, const std::optional<QString>& audioFile);
    // Stops and forgets the current playback; nothing happens when none plays.
    void stop();

    [[nodiscard]] std::optional<QString> playingID() const { return m_playingID; }
    [[nodiscard]] bool isPlaying(const QString& id) const { return m_playingID == id; }
    // What it plays through and decodes with, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<SoundOutput>& output() const { return m_output; }
    [[nodiscard]] const std::shared_ptr<AudioTools>& tools() const { return m_tools; }

Q_SIGNALS:
    // playingID changed: a row may switch between its play and stop states.
    void playingIDChanged();
    // The dictation's audio reached its end (playingID is already absent).
    void finished(const QString& id);

private:
    void setPlayingID(std::optional<QString> id);
    void fail(const QString& description);

    std::shared_ptr<SoundOutput> m_output;
    std::shared_ptr<AudioTools> m_tools;
    Toast m_toast;
    std::unique_ptr<SoundPlayback> m_player;
    std::optional<QString> m_playingID;
};
