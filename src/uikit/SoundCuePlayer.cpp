/*
 * Takes a cue through its switch, the clip cache and the output, and records the moment only if
 * the output accepted the clip. The free functions go through one shared player, which is created
 * on first use with no switches and the Null output, and stays so until setSwitches() and
 * setOutput() are called on it. A failure at any step ends in a log line, not in an error for the
 * caller.
 */
#include "uikit/SoundCuePlayer.h"

#include "core/Settings.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/SoundOutput.h"

#include <QFileInfo>

#include <utility>

SoundCuePlayer::SoundCuePlayer(std::shared_ptr<SoundOutput> output, const UserDefaults* switches)
    : m_switches(switches)
{
    setOutput(std::move(output));
}

SoundCuePlayer::~SoundCuePlayer() = default;

void SoundCuePlayer::setOutput(std::shared_ptr<SoundOutput> output)
{
    // Replaced rather than left empty, because playing and loading call m_output without a null
    // check. The cache goes with the old output, since its clips were loaded through it.
    m_output = output ? std::move(output) : SoundOutput::makeNull();
    m_cache.clear();
}

SoundCuePlayer& SoundCuePlayer::shared()
{
    static SoundCuePlayer player;
    return player;
}

bool SoundCuePlayer::switchedOn(SoundCue cue)
{
    // Read afresh for each cue, so a changed switch counts from the next one.
    if (m_switches)
        return readSetting(*m_switches, soundCueSwitch(cue));
    // The exchange sets the flag as it tests it, which limits this line to once per player.
    if (!std::exchange(m_saidNoSwitches, true))
        qv::log(QStringLiteral("suoni: nessuna impostazione, valgono gli interruttori predefiniti"));
    return soundCueSwitch(cue).defaultValue;
}

void SoundCuePlayer::playSound(SoundCue cue, const QString& moment)
{
    if (switchedOn(cue)) {
        playSoundNow(cue, moment);
        return;
    }
    qv::log(QStringLiteral("suono soppresso: %1 (%2) — suoni disattivati").arg(soundCueLogName(cue), moment));
}

void SoundCuePlayer::playSoundNow(SoundCue cue, const QString& moment)
{
    // Checked before loading, as silent has no file to look for.
    if (cue == SoundCue::silent) {
        qv::log(QStringLiteral("suono: (muto) (%1) — questo momento non suona").arg(moment));
        return;
    }
    const auto clip = loadResourceSound(soundCueFile(cue));
    // No log line here: loadResourceSound() has already written the reason.
    if (!clip)
        return;
    // Only a sound the server took counts as played: a failed one is logged and not recorded.
    if (const auto failure = m_output->play(clip)) {
        qv::log(QStringLiteral("suono: %1 (%2) non riprodotto — %3").arg(soundCueLogName(cue), moment, *failure));
        return;
    }
    // Drops the oldest moment first, so the 65th one pushes out the first and the list stays at
    // 64.
    if (m_moments.size() >= momentLimit)
        m_moments.removeFirst();
    m_moments.append(moment);
    qv::log(QStringLiteral("suono: %1 (%2)").arg(soundCueLogName(cue), moment));
}

std::shared_ptr<const SoundClip> SoundCuePlayer::loadResourceSound(const QString& name)
{
    if (auto cached = m_cache.find(name); cached != m_cache.end())
        return cached->second;
    const QString path = resourcesDirectory() + QStringLiteral("/sounds/") + name + QStringLiteral(".wav");
    if (!QFileInfo::exists(path)) {
        qv::log(QStringLiteral("suono: file %1.wav non trovato nel bundle").arg(name));
        return nullptr;
    }
    QString error;
    auto clip = m_output->load(path, &error);
    if (!clip) {
        qv::log(QStringLiteral("suono: file %1.wav illeggibile — %2").arg(name, error));
        return nullptr;
    }
    // Only a loaded clip is kept. A missing or unreadable file is tried, and logged, again at the
    // next request.
    m_cache[name] = clip;
    return clip;
}

void playSound(SoundCue cue, const QString& moment)
{
    SoundCuePlayer::shared().playSound(cue, moment);
}

void playSoundNow(SoundCue cue, const QString& moment)
{
    SoundCuePlayer::shared().playSoundNow(cue, moment);
}
