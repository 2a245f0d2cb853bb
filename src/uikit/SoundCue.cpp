/*
 * Maps a cue to the setting that switches it, the name logged for it and the base name of its
 * sound file, keeping no state.
 */
#include "uikit/SoundCue.h"

#include "core/SettingsKeys.h"

const BoolSetting& soundCueSwitch(SoundCue cue)
{
    switch (cue) {
    case SoundCue::agentNeedsYou:
    case SoundCue::agentDone:
    case SoundCue::agentWarning:
        return SettingsKeys::agentSounds;
    // A cue added to the enum falls under the general switch unless it is listed above.
    default:
        return SettingsKeys::soundsEnabled;
    }
}

QString soundCueLogName(SoundCue cue)
{
    switch (cue) {
    case SoundCue::tink:
        return QStringLiteral("Tink");
    case SoundCue::purr:
        return QStringLiteral("Purr");
    case SoundCue::morse:
        return QStringLiteral("Morse");
    case SoundCue::silent:
        return QStringLiteral("(muto)");
    // The remaining cues are logged under their file name, such as card-expand.
    default:
        return soundCueFile(cue);
    }
}

QString soundCueFile(SoundCue cue)
{
    switch (cue) {
    case SoundCue::tink:
        return QStringLiteral("tink");
    case SoundCue::purr:
        return QStringLiteral("purr");
    case SoundCue::morse:
        return QStringLiteral("morse");
    case SoundCue::silent:
        return {};
    case SoundCue::agentNeedsYou:
        return QStringLiteral("agent-needs-you");
    case SoundCue::agentDone:
        return QStringLiteral("agent-done");
    case SoundCue::agentWarning:
        return QStringLiteral("agent-warning");
    case SoundCue::cardExpand:
        return QStringLiteral("card-expand");
    case SoundCue::notice:
        return QStringLiteral("notice");
    }
    // Reached only by a value that is none of the enum's names. The switch has no default, so a
    // compiler can warn when a new cue lacks a file.
    return {};
}
