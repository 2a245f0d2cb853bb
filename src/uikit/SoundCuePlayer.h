#pragma once

#include "uikit/SoundCue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

struct SoundClip;

// Plays the cues: applies the user's two sound switches, logs every decision and keeps the last 64
// moments that were really played, for the sound self-test. Main thread only.
class SoundCuePlayer final {
public:
    static constexpr int momentLimit = 64;

    SoundCuePlayer() = default;
    SoundCuePlayer(const SoundCuePlayer&) = delete;
    SoundCuePlayer& operator=(const SoundCuePlayer&) = delete;

    static SoundCuePlayer& shared();

    // Plays the cue when its switch is on; otherwise only logs that it was suppressed.
    void playSound(SoundCue cue, const QString& moment);
    // Plays without looking at the switches (the settings page's previews).
    void playSoundNow(SoundCue cue, const QString& moment);
    // The cue's file, read once and kept; none (and a log line) when missing or unreadable.
    std::shared_ptr<const SoundClip> loadResourceSound(const QString& name);

    [[nodiscard]] const QStringList& playedSoundMoments() const { return m_moments; }
    void clearPlayedSoundMoments() { m_moments.clear(); }

private:
    std::map<QString, std::shared_ptr<const SoundClip>> m_cache;
    QStringList m_moments;
};

// The shared player's entry points.
void playSound(SoundCue cue, const QString& moment);
void playSoundNow(SoundCue cue, const QString& moment);
