#pragma once

#include <memory>

class Accessibility;
class AppleScriptRunner;
class AudioCapture;
class AudioDeviceList;
class AudioTools;
class CaretAccess;
class Clipboard;
class CompositorBindings;
class DesktopApplications;
class DesktopNotifications;
class FrontmostApplication;
class GlobalHotKeys;
class InputMonitor;
class KeyTap;
class LanguageGuesser;
class OutputMute;
class SoundOutput;
class SpellChecker;
class SyntheticTyper;
class WindowFocusMarks;

// The desktop's facilities as the start hands them on: read once, after the loader installed them, and passed
// by constructor to whatever uses them, so no key press or start check looks one up again.
struct DesktopFacilities {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<AppleScriptRunner> scripts;
    std::shared_ptr<AudioCapture> audioCapture;
    std::shared_ptr<AudioDeviceList> audioDevices;
    std::shared_ptr<AudioTools> audioTools;
    std::shared_ptr<CaretAccess> caret;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Clipboard> primarySelection;
    std::shared_ptr<CompositorBindings> compositorBindings;
    std::shared_ptr<DesktopApplications> applications;
    std::shared_ptr<DesktopNotifications> notifications;
    std::shared_ptr<FrontmostApplication> frontmost;
    std::shared_ptr<GlobalHotKeys> hotKeys;
    std::shared_ptr<InputMonitor> input;
    std::shared_ptr<KeyTap> keyTap;
    std::shared_ptr<LanguageGuesser> languageGuesser;
    std::shared_ptr<OutputMute> outputMute;
    std::shared_ptr<SoundOutput> soundOutput;
    std::shared_ptr<SpellChecker> spellChecker;
    std::shared_ptr<SyntheticTyper> typer;
    std::shared_ptr<WindowFocusMarks> windowFocusMarks;

    // The ones installed now (the Null ones where nothing is): the start's one reading.
    [[nodiscard]] static DesktopFacilities loaded();
};
