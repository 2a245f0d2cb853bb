#pragma once

#include <QString>

#include <vector>

class UserDefaults;

// The program's standard store (UserDefaults::standard()), without its header.
[[nodiscard]] UserDefaults& standardDefaults();

// Whether a key follows the signed-in account (kept per e-mail and brought back at sign-in) or is the
// installation's.
enum class SettingScope { shared, perAccount };

// A defaults key: its name, its default and its scope, declared once below. Every reader and writer goes
// through the declaration, so a key has one default. A text key's default is UTF-8.
template <typename T> struct Setting {
    const char* key;
    T defaultValue;
    SettingScope scope;
    [[nodiscard]] QString name() const { return QString::fromLatin1(key); }
};
using BoolSetting = Setting<bool>;
using IntegerSetting = Setting<qint64>;
using RealSetting = Setting<double>;
using TextSetting = Setting<const char*>;

// The boolean keys: name, default, scope.
#define QV_BOOL_SETTINGS(X)                                                                                            \
    X(agentBridge, true, shared)                                                                                       \
    X(agentHotkey, true, shared)                                                                                       \
    X(agentHUDHideMirroredQuestion, false, shared)                                                                     \
    X(agentSounds, true, shared)                                                                                       \
    X(asrCloudFallbackLocal, true, shared)                                                                             \
    X(audioSyncEnabled, true, shared)                                                                                  \
    X(audiosSyncRemoteWipeOff, false, shared)                                                                          \
    X(connectorBias, true, shared)                                                                                     \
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
    X(hidePlaceholderWhileDictating, true, shared)                                                                     \
    X(holdOptionToDictate, true, shared)                                                                               \
    X(keepDictationAudio, true, shared)                                                                                \
    X(notchCoexist, true, shared)                                                                                      \
    X(notchHoverExpand, false, shared)                                                                                 \
    X(notifyUpdates, true, shared)                                                                                     \
    X(onboardingDone, false, shared)                                                                                   \
    X(overlayEnabled, true, shared)                                                                                    \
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

// The text keys: name, default, scope.
#define QV_TEXT_SETTINGS(X)                                                                                            \
    X(agentHUDGlass, "auto", shared)                                                                                   \
    X(appLanguage, "it", shared)                                                                                       \
    X(asrEngine, "cloud", shared)                                                                                      \
    X(asrTier, "best", shared)                                                                                         \
    X(authEmail, "", shared)                                                                                           \
    X(cleanupLevel, "medium", shared)                                                                                  \
    X(cleanupModel, "gemma3:4b", shared)                                                                               \
    X(cleanupTier, "none", shared)                                                                                     \
    X(hotkeyCustomLabel, "", shared)                                                                                   \
    X(hotkeyPreset, "opt-space", shared)                                                                               \
    X(language, "it", shared)                                                                                          \
    X(lastSeenVersion, "", shared)                                                                                     \
    X(localDataStorage, "local", shared)                                                                               \
    X(memoryMigrationOwnerEmail, "", shared)                                                                           \
    X(modelMirrorBase, "", shared)                                                                                     \
    X(modelsDir, "", shared)                                                                                           \
    X(overlayPosition, "bottom", shared)                                                                               \
    X(pendingChangelog, "", shared)                                                                                    \
    X(restingBarColor, "#1B1C1E", shared)                                                                              \
    X(typingSpeed, "instant", shared)                                                                                  \
    X(uiHome, "bar", shared)                                                                                           \
    X(updateFeedURLOverride, "", shared)

// The whole-number keys: name, default, scope. A screen number of 0 means the first screen; -1, no key.
#define QV_INTEGER_SETTINGS(X)                                                                                         \
    X(cleanupMinChars, 50, shared)                                                                                     \
    X(hotkeyCustomKeyCode, -1, shared)                                                                                 \
    X(hotkeyCustomModifiers, 0, shared)                                                                                \
    X(overlayScreen, 0, shared)                                                                                        \
    X(vadMinSpeechMs, 120, shared)                                                                                     \
    X(vadSpeechPadMs, 200, shared)

// The real-number keys: name, default, scope.
#define QV_REAL_SETTINGS(X)                                                                                            \
    X(overlayScale, 1.0, shared)                                                                                       \
    X(restingBarEdgeMargin, 3.0, shared)                                                                               \
    X(restingBarLength, 44.0, shared)                                                                                  \
    X(restingBarOpacity, 0.98, shared)                                                                                 \
    X(restingBarRounding, 1.0, shared)                                                                                 \
    X(restingBarThickness, 8.0, shared)                                                                                \
    X(silenceAbsoluteFloor, 0.002, shared)                                                                             \
    X(vadThreshold, 0.5, shared)

namespace SettingsKeys {
#define QV_DECLARE_SETTING(type, name, fallback, scope)                                                                \
    inline constexpr type name { #name, fallback, SettingScope::scope };
#define QV_DECLARE_BOOL(name, fallback, scope) QV_DECLARE_SETTING(BoolSetting, name, fallback, scope)
#define QV_DECLARE_TEXT(name, fallback, scope) QV_DECLARE_SETTING(TextSetting, name, fallback, scope)
#define QV_DECLARE_INTEGER(name, fallback, scope) QV_DECLARE_SETTING(IntegerSetting, name, fallback, scope)
#define QV_DECLARE_REAL(name, fallback, scope) QV_DECLARE_SETTING(RealSetting, name, fallback, scope)
QV_BOOL_SETTINGS(QV_DECLARE_BOOL)
QV_TEXT_SETTINGS(QV_DECLARE_TEXT)
QV_INTEGER_SETTINGS(QV_DECLARE_INTEGER)
QV_REAL_SETTINGS(QV_DECLARE_REAL)
#undef QV_DECLARE_BOOL
#undef QV_DECLARE_TEXT
#undef QV_DECLARE_INTEGER
#undef QV_DECLARE_REAL
#undef QV_DECLARE_SETTING

// Every declared key of a type, in the order above.
[[nodiscard]] const std::vector<BoolSetting>& allBool();
[[nodiscard]] const std::vector<TextSetting>& allText();
[[nodiscard]] const std::vector<IntegerSetting>& allInteger();
[[nodiscard]] const std::vector<RealSetting>& allReal();
} // namespace SettingsKeys

// The stored value, or the declared default when the key is absent (the store's own conversion otherwise;
// a stored value that is neither text nor a number reads as the default text). Without a store: the
// standard one.
[[nodiscard]] bool readSetting(const UserDefaults& defaults, const BoolSetting& setting);
[[nodiscard]] QString readSetting(const UserDefaults& defaults, const TextSetting& setting);
[[nodiscard]] qint64 readSetting(const UserDefaults& defaults, const IntegerSetting& setting);
[[nodiscard]] double readSetting(const UserDefaults& defaults, const RealSetting& setting);
template <typename T> [[nodiscard]] auto readSetting(const Setting<T>& setting)
{
    return readSetting(standardDefaults(), setting);
}

void writeSetting(UserDefaults& defaults, const BoolSetting& setting, bool value);
void writeSetting(UserDefaults& defaults, const TextSetting& setting, const QString& value);
void writeSetting(UserDefaults& defaults, const IntegerSetting& setting, qint64 value);
void writeSetting(UserDefaults& defaults, const RealSetting& setting, double value);
template <typename T, typename V> void writeSetting(const Setting<T>& setting, const V& value)
{
    writeSetting(standardDefaults(), setting, value);
}
