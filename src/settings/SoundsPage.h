#pragma once

#include "uikit/SoundCue.h"

#include <QString>
#include <QWidget>

class SettingsHost;
class SettingsNotices;

// The five sound and alert switches; each flip plays a short preview of what was switched.
class SoundsPage final : public QWidget {
    Q_OBJECT
public:
    explicit SoundsPage(SettingsHost& host, QWidget* parent = nullptr);

private:
    SettingsHost& m_host;
};

namespace SoundPreview {

enum class Switch { dictationSounds, globalToggleSound, agentSounds, muteMusic, updateNotifications };

// "anteprima-<switch>-on" or "-off"; the same in every language.
[[nodiscard]] QString momentLabel(Switch which, bool on);
[[nodiscard]] SoundCue cue(Switch which, bool on);
// Plays the preview at once, whatever the sound switches say.
void play(SettingsNotices& notices, Switch which, bool on);

} // namespace SoundPreview
