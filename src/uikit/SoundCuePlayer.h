#pragma once

#include "uikit/SoundCue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class SoundOutput;
class UserDefaults;
struct SoundClip;

// Plays the cues: applies the user's two sound switches, logs every decision and keeps the last 64
// moments that were really played, for the sound self-test. Main thread only.
class SoundCuePlayer final {
public:
    static constexpr int momentLimit = 64;

    // output: where the cues sound (none: the platform's Null output, which plays nothing and says why). switches: the
    // store the sound switches are read in, which outlives the player (none: the switches' declared defaults, said
    // once).
    explicit SoundCuePlayer(std::shared_ptr<SoundOutput> output = nullptr, const UserDefaults* switches = nullptr);
    ~SoundCuePlayer();
    SoundCuePlayer(const SoundCuePlayer&) = delete;
    SoundCuePlayer& operator=(const SoundCuePlayer&) = delete;

    static SoundCuePlayer& shared();

    // Where the cues sound from now on (none: the Null output); the sounds read through the previous one are
    // read again. The program's start gives the shared player the desktop's output once.
    void setOutput(std::shared_ptr<SoundOutput> output);
    [[nodiscard]] const std::shared_ptr<SoundOutput>& output() const { return m_output; }
    // The store the switches are read in from now on; the program's start gives the shared player its own once.
    void setSwitches(const UserDefaults& defaults) { m_switches = &defaults; }

    // Plays the cue when its switch is on; otherwise only logs that it was suppressed.
    void playSound(SoundCue cue, const QString& moment);
    // Plays without looking at the switches (the settings page's previews).
    void playSoundNow(SoundCue cue, const QString& moment);
    // The cue's file, read once and kept; none (and a log line) when missing or unreadable.
    std::shared_ptr<const SoundClip> loadResourceSound(const QString& name);

    [[nodiscard]] const QStringList& playedSoundMoments() const { return m_moments; }
    void clearPlayedSoundMoments() { m_moments.clear(); }

private:
    [[nodiscard]] bool switchedOn(SoundCue cue);

    std::shared_ptr<SoundOutput> m_output;
    const UserDefaults* m_switches;
    bool m_saidNoSwitches = false;
    std::map<QString, std::shared_ptr<const SoundClip>> m_cache;
    QStringList m_moments;
};

// The shared player's entry points.
void playSound(SoundCue cue, const QString& moment);
void playSoundNow(SoundCue cue, const QString& moment);
