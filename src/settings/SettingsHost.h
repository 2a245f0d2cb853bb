#pragma once

#include "core/SlotInventory.h"
#include "uikit/QVToastCenter.h"
#include "uikit/SoundCue.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Posted when the dictation shortcut was changed; the shell installs the hot key again.
inline const QString qzHotkeyChanged = QStringLiteral("qzHotkeyChanged");

// What the settings pages ask of the program around them. The defaults reach the subsystems the settings
// folder can reach itself; the shell replaces the ones it owns (the global switch, the engines, the
// feedback window, the audios syncer) when it wires the window. A step nobody provides says so.
struct SettingsHost {
    // The global dictation switch (stores the key, posts, applies its effects).
    std::function<void(bool on)> setGlobalDictationEnabled;
    // Re-register the dictation hot key from the stored keys.
    std::function<void()> hotkeyChanged;
    std::function<void()> sendFeedback;
    // Stop both local servers; the next local transcription and cleanup start them again.
    std::function<void()> stopLocalEngines;
    // After the agents' files changed: start or stop the agent bridge accordingly.
    std::function<void()> refreshAgentMode;
    // Opens a link or a folder with the desktop (xdg-open); false when nothing could open it.
    std::function<bool(const QUrl& url)> openUrl;
    // The desktop's sound settings (where the microphone is allowed and chosen); false when none exists.
    std::function<bool()> openSoundSettings;
    // Applies darkMode to the application's look at once.
    std::function<void(bool dark)> applyAppearance;
    std::function<void(SoundCue cue, const QString& moment)> playSoundNow;
    std::function<void(const QString& text, QVToastCenter::Kind kind)> showToast;
    // Two-way audios sync; none means this build has no audios syncer.
    std::function<void(bool on)> switchAudiosSync;
    // Deletes the synced audios on the server; done(true) on success, on the main thread.
    std::function<void(std::function<void(bool ok)> done)> wipeRemoteAudios;
    // The voice imprint as JSON; none when this build cannot make one.
    std::function<std::optional<QByteArray>()> voiceImprint;
    // A warning that asks before something that cannot be undone; true when the destructive button was chosen.
    std::function<bool(
        const QString& message, const QString& details, const QString& destructive, const QString& cancel)>
        confirm;
    // Where to save a file (a save dialog); empty when the user cancelled.
    std::function<QString(const QString& title, const QString& proposedName)> chooseSaveFile;
    // Sends the profile's full name to the account service; blocking, called off the main thread.
    std::function<bool(const QString& fullName, const QString& token)> updateProfile;
    // The developer page's tools: the onboarding shown again now, and the local engines restarted.
    std::function<void()> replayOnboarding;
    std::function<void()> restartEngines;
    // Whether an e-mail belongs to an administrator.
    std::function<bool(const std::optional<QString>& email)> isAdminEmail;

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The program's host: the defaults until the shell installs its own steps.
    static SettingsHost& shared();
    // The defaults alone (tests start from them).
    [[nodiscard]] static SettingsHost defaults();
};
