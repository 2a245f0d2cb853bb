#pragma once

#include <QString>

#include <vector>

class UserDefaults;

// Whether a key follows the signed-in account (kept per e-mail and brought back at sign-in) or is the
// installation's.
enum class SettingScope { shared, perAccount };

// A boolean defaults key: its name, its default and its scope, declared once below. Every reader and writer
// goes through the declaration, so a key has one default.
struct BoolSetting {
    const char* key;
    bool defaultValue;
    SettingScope scope;
    [[nodiscard]] QString name() const { return QString::fromLatin1(key); }
};

// The boolean keys: name, default, scope.
#define QV_BOOL_SETTINGS(X)                                                                                            \
    X(agentBridge, true, shared)                                                                                       \
    X(agentHotkey, true, shared)                                                                                       \
    X(agentSounds, true, shared)                                                                                       \
    X(asrCloudFallbackLocal, true, shared)                                                                             \
    X(audioSyncEnabled, true, shared)                                                                                  \
    X(audiosSyncRemoteWipeOff, false, shared)                                                                          \
    X(axCapitalization, false, shared)                                                                                 \
    X(betaMuteMusic, false, shared)                                                                                    \
    X(candidatePromptEnabled, false, shared)                                                                           \
    X(caretIndicator, true, shared)                                                                                    \
    X(cleanupCloud, true, shared)                                                                                      \
    X(contextAwareCleanup, true, shared)                                                                               \
    X(contextBias, true, shared)                                                                                       \
    X(customPromptEnabled, false, shared)                                                                              \
    X(darkMode, false, shared)                                                                                         \
    X(debugMode, false, shared)                                                                                        \
    X(dictationEnabled, true, shared)                                                                                  \
    X(domainAdaptive, true, shared)                                                                                    \
    X(emailAutoLayout, true, shared)                                                                                   \
    X(feedbackGiven, false, shared)                                                                                    \
    X(historyEnabled, true, shared)                                                                                    \
    X(holdOptionToDictate, true, shared)                                                                               \
    X(keepDictationAudio, true, shared)                                                                                \
    X(notchCoexist, true, shared)                                                                                      \
    X(notchHoverExpand, false, shared)                                                                                 \
    X(notifyUpdates, true, shared)                                                                                     \
    X(onboardingDone, false, shared)                                                                                   \
    X(readyCardShown, false, shared)                                                                                   \
    X(restingHintWelcomeShown, false, shared)                                                                          \
    X(restoreFocusAfterRouting, true, shared)                                                                          \
    X(rewardCaptureEnabled, true, shared)                                                                              \
    X(shareWordsEnabled, true, perAccount)                                                                             \
    X(showInDock, true, shared)                                                                                        \
    X(soundsEnabled, true, shared)                                                                                     \
    X(streamingInjection, true, shared)                                                                                \
    X(toggleSoundEnabled, true, shared)                                                                                \
    X(updateBetaChannel, false, shared)                                                                                \
    X(vadEnabled, true, shared)                                                                                        \
    X(werCapture, false, shared)

namespace SettingsKeys {
#define QV_DECLARE_BOOL_SETTING(name, fallback, scope)                                                                 \
    inline constexpr BoolSetting name { #name, fallback, SettingScope::scope };
QV_BOOL_SETTINGS(QV_DECLARE_BOOL_SETTING)
#undef QV_DECLARE_BOOL_SETTING

// Every declared boolean key, in the order above.
[[nodiscard]] const std::vector<BoolSetting>& allBool();
} // namespace SettingsKeys

// The stored value, or the declared default when the key is absent (the store's own conversion otherwise).
[[nodiscard]] bool readSetting(const BoolSetting& setting);
[[nodiscard]] bool readSetting(const UserDefaults& defaults, const BoolSetting& setting);
void writeSetting(const BoolSetting& setting, bool value);
void writeSetting(UserDefaults& defaults, const BoolSetting& setting, bool value);
