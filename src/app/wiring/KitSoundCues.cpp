#include "app/wiring/KitSoundCues.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "uikit/SoundCue.h"
#include "uikit/SoundCuePlayer.h"

#include <optional>

namespace {
// Callers name cues by their file ("tink", "agent-done"); "silent" has no file.
std::optional<SoundCue> cueNamed(const QString& name)
{
    if (name == QLatin1String("silent"))
        return SoundCue::silent;
    for (int i = 0; i <= int(SoundCue::notice); ++i)
        if (soundCueFile(SoundCue(i)) == name)
            return SoundCue(i);
    return std::nullopt;
}
} // namespace

void KitSoundCues::play(const QString& cue, const QString& moment)
{
    const std::optional<SoundCue> known = cueNamed(cue);
    if (!known) {
        qv::log(QStringLiteral("suoni: suono sconosciuto \"%1\" (%2), non riprodotto").arg(cue, moment));
        return;
    }
    // The player keeps its moments on the main thread.
    onMain([cue = *known, moment] { playSound(cue, moment); });
}
