#pragma once

#include <memory>

class CaptureControl;
class DispatchQueue;
class EngineControl;
class SoundCues;
class UserDefaults;

// The program's global dictation switch, wherever it is turned (the status menu, the main window's and the
// settings' toggles, the sound self-test): off, a running dictation stops; on, the engines start where a model can
// run. Its cue and a log line say it changed. The status icon follows the stored switch by itself. The switch and
// whether it sounds are stored in the defaults given.
class GlobalDictationSwitch final {
public:
    GlobalDictationSwitch(std::shared_ptr<CaptureControl> capture, std::shared_ptr<EngineControl> engines,
        std::shared_ptr<SoundCues> sounds, std::shared_ptr<DispatchQueue> pipelineQueue, UserDefaults& defaults);

    // False, doing nothing, when the switch is already there.
    bool set(bool enabled) const;

private:
    std::shared_ptr<CaptureControl> m_capture;
    std::shared_ptr<EngineControl> m_engines;
    std::shared_ptr<SoundCues> m_sounds;
    std::shared_ptr<DispatchQueue> m_pipelineQueue;
    UserDefaults& m_defaults;
};
