#pragma once

#include "core/AccountScope.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <optional>
#include <vector>

class UserDefaults;

// The program's standard store (UserDefaults::standard()), without its header.
[[nodiscard]] UserDefaults& standardDefaults();

// Whether a key is the installation's, follows the signed-in account (stored as name + "." + account scope,
// which the settings layer adds by itself on every read, write and change), or is kept per e-mail (the
// current account's value under the plain name, brought back from name + "." + e-mail at sign-in).
enum class SettingScope { shared, perAccount, perEmail };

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
// Keys without a constant default: a date (none when absent), a list of texts and a map of texts (empty
// when absent).
struct DateValue { };
struct TextListValue { };
struct TextMapValue { };
using DateSetting = Setting<DateValue>;
using TextListSetting = Setting<TextListValue>;
using TextMapSetting = Setting<TextMapValue>;

// The boolean keys: name, default, scope.
#define QV_BOOL_SETTINGS(X)                                                                                            \
    X(agentBridge, true, shared)                                                                                       \
    X(agentHotkey, true, shared)                                                                                       \
    X(agentHUDHideMirroredQuestion, false, shared)                                                                     \
    X(agentSounds, true, shared)                                                                                       \
    X(asrCloudFallbackLocal, true, shared)                                                                             \
    X(audiosSyncIntroAnswered, false, shared)                                                                          \
    X(audioSyncEnabled, true, shared)                                                                                  \
    X(audiosSyncRemoteWipeOff, false, shared)                                                                          \
    X(bordoDiag, false, shared)                                                                                        \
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
    X(hasAuthedBefore, false, shared)                                                                                  \
    X(historyEnabled, true, shared)                                                                                    \
    X(hidePlaceholderWhileDictating, true, shared)                                                                     \
    X(holdOptionToDictate, true, shared)                                                                               \
    X(homeFeedbackDismissed, false, shared)                                                                            \
    X(keepDictationAudio, true, shared)                                                                                \
    X(languageChosenByUser, false, shared)                                                                             \
    X(memoryScopedMigrated, false, shared)                                                                             \
    X(notchCoexist, true, shared)                                                                                      \
    X(notchHoverExpand, false, shared)                                                                                 \
    X(notifyUpdates, true, shared)                                                                                     \
    X(onboardingDone, false, shared)                                                                                   \
    X(overlayEnabled, true, shared)                                                                                    \
    X(readyCardShown, false, shared)                                                                                   \
    X(restingHintWelcomeShown, false, shared)                                                                          \
    X(restoreFocusAfterRouting, true, shared)                                                                          \
    X(rewardCaptureEnabled, true, shared)                                                                              \
    X(sessionSyncEnabled, false, perAccount)                                                                           \
    X(shareWordsEnabled, true, perEmail)                                                                               \
    X(showInDock, true, shared)                                                                                        \
    X(soundsEnabled, true, shared)                                                                                     \
    X(statsScopeMigratedV1, false, shared)                                                                             \
    X(streamingInjection, true, shared)                                                                                \
    X(styleScopeMigratedV1, false, shared)                                                                             \
    X(syncConsentGiven, false, perAccount)                                                                             \
    X(toggleSoundEnabled, true, shared)                                                                                \
    X(updateBetaChannel, false, shared)                                                                                \
    X(userOnboarded, false, perEmail)                                                                                  \
    X(vadEnabled, true, shared)                                                                                        \
    X(werCapture, false, shared)

// The text keys: name, default, scope.
#define QV_TEXT_SETTINGS(X)                                                                                            \
    X(accountFirstName, "", perAccount)                                                                                \
    X(accountLastName, "", perAccount)                                                                                 \
    X(agentHUDGlass, "auto", shared)                                                                                   \
    X(appLanguage, "it", shared)                                                                                       \
    X(asrEngine, "cloud", shared)                                                                                      \
    X(asrTier, "best", shared)                                                                                         \
    X(audiosActiveTab, "yours", shared)                                                                                \
    X(audiosSyncLastDir, "", shared)                                                                                   \
    X(audiosSyncLastIdentity, "", shared)                                                                              \
    X(authEmail, "", shared)                                                                                           \
    X(authUserId, "", shared)                                                                                          \
    X(cleanupLevel, "medium", shared)                                                                                  \
    X(cleanupModel, "gemma3:4b", shared)                                                                               \
    X(cleanupTier, "none", shared)                                                                                     \
    X(dictionary, "", perAccount)                                                                                      \
    X(highlightsCardColor, "", shared)                                                                                 \
    X(hotkeyCustomLabel, "", shared)                                                                                   \
    X(hotkeyPreset, "opt-space", shared)                                                                               \
    X(language, "it", shared)                                                                                          \
    X(lastSeenVersion, "", shared)                                                                                     \
    X(lifetimeDeviceID, "", shared)                                                                                    \
    X(localDataStorage, "local", shared)                                                                               \
    X(memoryMigrationOwnerEmail, "", shared)                                                                           \
    X(modelMirrorBase, "", shared)                                                                                     \
    X(modelsDir, "", shared)                                                                                           \
    X(onboardingDiscovery, "", shared)                                                                                 \
    X(overlayPosition, "bottom", shared)                                                                               \
    X(overlayStyle, "", shared)                                                                                        \
    X(pendingChangelog, "", shared)                                                                                    \
    X(portalRemoteDesktopRestoreToken, "", shared)                                                                     \
    X(QuenvaleMainWindow, "", shared)                                                                                  \
    X(restingBarColor, "#1B1C1E", shared)                                                                              \
    X(styleActiveTab, "personal", shared)                                                                              \
    X(styleTone, "", perAccount)                                                                                       \
    X(typingSpeed, "instant", shared)                                                                                  \
    X(uiHome, "bar", shared)                                                                                           \
    X(updateFeedURLOverride, "", shared)                                                                               \
    X(usageLastPingDay, "", perAccount)                                                                                \
    X(whatsNewLastSeenVersion, "", shared)

// The whole-number keys: name, default, scope. A screen number of 0 means the first screen; -1, no key.
#define QV_INTEGER_SETTINGS(X)                                                                                         \
    X(agentHotkeyKeyCode, -1, shared)                                                                                  \
    X(agentHotkeyModifiers, -1, shared)                                                                                \
    X(cleanupMinChars, 50, shared)                                                                                     \
    X(dictationCount, 0, perAccount)                                                                                   \
    X(hotkeyCustomKeyCode, -1, shared)                                                                                 \
    X(hotkeyCustomModifiers, 0, shared)                                                                                \
    X(onboardingStep, 0, shared)                                                                                       \
    X(overlayScreen, 0, shared)                                                                                        \
    X(usagePendingDictations, 0, perAccount)                                                                           \
    X(usagePendingSeconds, 0, perAccount)                                                                              \
    X(usagePendingWords, 0, perAccount)                                                                                \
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

// The date keys: name, scope.
#define QV_DATE_SETTINGS(X)                                                                                            \
    X(connectorTermsUpdated, perAccount)                                                                               \
    X(feedbackPromptLastShown, shared)                                                                                 \
    X(lastSelfImproveRun, perAccount)                                                                                  \
    X(lastSessionSyncAt, shared)                                                                                       \
    X(mcpLastPushedAt, perAccount)                                                                                     \
    X(syncConsentDate, perAccount)

// The keys holding a list of texts: name, scope.
#define QV_TEXT_LIST_SETTINGS(X)                                                                                       \
    X(agentConnectedSessions, shared)                                                                                  \
    X(autoDictionary, perAccount)                                                                                      \
    X(connectorTerms, perAccount)                                                                                      \
    X(emergingTerms, perAccount)                                                                                       \
    X(spokenLanguages, shared)                                                                                         \
    X(teamDictionary, perAccount)

// The keys holding a map of texts to texts: name, scope.
#define QV_TEXT_MAP_SETTINGS(X)                                                                                        \
    X(contextOverrideNames, shared)                                                                                    \
    X(contextOverrides, shared)                                                                                        \
    X(domainOverrides, shared)

// A per-account key is stored as name + "." + account scope (AccountScope.h; the plain name when nobody is
// signed in); a per-e-mail key's copy as name + "." + e-mail; styleTone as name + "-" + style category,
// then per account.

namespace SettingsKeys {
#define QV_DECLARE_SETTING(type, name, fallback, scope)                                                                \
    inline constexpr type name { #name, fallback, SettingScope::scope };
#define QV_DECLARE_BOOL(name, fallback, scope) QV_DECLARE_SETTING(BoolSetting, name, fallback, scope)
#define QV_DECLARE_TEXT(name, fallback, scope) QV_DECLARE_SETTING(TextSetting, name, fallback, scope)
#define QV_DECLARE_INTEGER(name, fallback, scope) QV_DECLARE_SETTING(IntegerSetting, name, fallback, scope)
#define QV_DECLARE_REAL(name, fallback, scope) QV_DECLARE_SETTING(RealSetting, name, fallback, scope)
#define QV_DECLARE_DATE(name, scope) QV_DECLARE_SETTING(DateSetting, name, {}, scope)
#define QV_DECLARE_TEXT_LIST(name, scope) QV_DECLARE_SETTING(TextListSetting, name, {}, scope)
#define QV_DECLARE_TEXT_MAP(name, scope) QV_DECLARE_SETTING(TextMapSetting, name, {}, scope)
QV_BOOL_SETTINGS(QV_DECLARE_BOOL)
QV_TEXT_SETTINGS(QV_DECLARE_TEXT)
QV_INTEGER_SETTINGS(QV_DECLARE_INTEGER)
QV_REAL_SETTINGS(QV_DECLARE_REAL)
QV_DATE_SETTINGS(QV_DECLARE_DATE)
QV_TEXT_LIST_SETTINGS(QV_DECLARE_TEXT_LIST)
QV_TEXT_MAP_SETTINGS(QV_DECLARE_TEXT_MAP)
#undef QV_DECLARE_BOOL
#undef QV_DECLARE_TEXT
#undef QV_DECLARE_INTEGER
#undef QV_DECLARE_REAL
#undef QV_DECLARE_DATE
#undef QV_DECLARE_TEXT_LIST
#undef QV_DECLARE_TEXT_MAP
#undef QV_DECLARE_SETTING

// Every declared key of a type, in the order above.
[[nodiscard]] const std::vector<BoolSetting>& allBool();
[[nodiscard]] const std::vector<TextSetting>& allText();
[[nodiscard]] const std::vector<IntegerSetting>& allInteger();
[[nodiscard]] const std::vector<RealSetting>& allReal();
[[nodiscard]] const std::vector<DateSetting>& allDate();
[[nodiscard]] const std::vector<TextListSetting>& allTextList();
[[nodiscard]] const std::vector<TextMapSetting>& allTextMap();
// Every declared name, whatever its type.
[[nodiscard]] QStringList allNames();
} // namespace SettingsKeys

// A declared key under the name it is stored by: its own, or one made from it that keeps its type and
// default (name + "." + account scope, name + "." + e-mail, styleTone-category). The only way to name a
// stored value outside the settings layer, so every write goes through a declaration. A per-account key
// given as declared follows the account by itself: the layer adds the scope of the identity held by the
// store it reads or writes, at that moment.
class StoredSettingName {
public:
    template <typename T>
    StoredSettingName(const Setting<T>& setting) // NOLINT(google-explicit-constructor): a key is its own name
        : m_name(setting.name())
        , m_followsAccount(setting.scope == SettingScope::perAccount)
    {
    }
    // The declared name, or the exact name given; without the account's scope a per-account key adds.
    [[nodiscard]] const QString& name() const { return m_name; }
    // The name the value is stored under in defaults now.
    [[nodiscard]] QString storedName(const UserDefaults& defaults) const;
    // Whether a change the store announced under stored changes what this key reads now: its own stored
    // name, or for a per-account key the signed-in identity.
    [[nodiscard]] bool isStoredAs(const UserDefaults& defaults, const QString& stored) const;

protected:
    // followsAccount: stored (a name made from the declared one) still gets the current account's scope.
    StoredSettingName(const QString& declared, QString stored, bool followsAccount = false);

private:
    QString m_name;
    bool m_followsAccount;
};

template <typename T> class StoredSetting : public StoredSettingName {
public:
    StoredSetting(const Setting<T>& setting) // NOLINT(google-explicit-constructor): a key is its own name
        : StoredSettingName(setting)
        , setting(setting)
    {
    }
    // stored begins with the declared name and is used exactly as given.
    StoredSetting(const Setting<T>& setting, QString stored)
        : StoredSettingName(setting.name(), std::move(stored))
        , setting(setting)
    {
    }
    // A name made from a per-account key (name + suffix) that follows the account as the key does.
    [[nodiscard]] static StoredSetting variant(const Setting<T>& setting, const QString& suffix)
    {
        return StoredSetting(setting, setting.name() + suffix, setting.scope == SettingScope::perAccount);
    }
    Setting<T> setting;

private:
    StoredSetting(const Setting<T>& setting, QString stored, bool followsAccount)
        : StoredSettingName(setting.name(), std::move(stored), followsAccount)
        , setting(setting)
    {
    }
};

// The key's copy for an account scope (scopedKey: the plain name for "anon"), whichever account is current:
// work bound to the account it started for.
template <typename T> [[nodiscard]] StoredSetting<T> inScope(const Setting<T>& setting, const QString& scope)
{
    return { setting, scopedKey(setting.name(), scope) };
}
// The key under its plain name, whoever is signed in: the form written before scoping existed and the
// signed-out one.
template <typename T> [[nodiscard]] StoredSetting<T> plainName(const Setting<T>& setting)
{
    return { setting, setting.name() };
}

// The stored value, or the declared default when the key is absent (the store's own conversion otherwise;
// a stored value that is neither text nor a number reads as the default text). Without a store: the
// standard one.
[[nodiscard]] bool readSetting(const UserDefaults& defaults, const StoredSetting<bool>& setting);
[[nodiscard]] QString readSetting(const UserDefaults& defaults, const StoredSetting<const char*>& setting);
[[nodiscard]] qint64 readSetting(const UserDefaults& defaults, const StoredSetting<qint64>& setting);
[[nodiscard]] double readSetting(const UserDefaults& defaults, const StoredSetting<double>& setting);
// None when absent or not a date.
[[nodiscard]] std::optional<QDateTime> readSetting(
    const UserDefaults& defaults, const StoredSetting<DateValue>& setting);
// Empty when absent or when an element is not a text.
[[nodiscard]] QStringList readSetting(const UserDefaults& defaults, const StoredSetting<TextListValue>& setting);
[[nodiscard]] QMap<QString, QString> readSetting(
    const UserDefaults& defaults, const StoredSetting<TextMapValue>& setting);
template <typename T> [[nodiscard]] auto readSetting(const Setting<T>& setting)
{
    return readSetting(standardDefaults(), StoredSetting<T>(setting));
}
template <typename T> [[nodiscard]] auto readSetting(const StoredSetting<T>& setting)
{
    return readSetting(standardDefaults(), setting);
}

// Stores the value in the key's own form (a date as the store's date, a map as a map of texts).
void writeSetting(UserDefaults& defaults, const StoredSetting<bool>& setting, bool value);
void writeSetting(UserDefaults& defaults, const StoredSetting<const char*>& setting, const QString& value);
void writeSetting(UserDefaults& defaults, const StoredSetting<qint64>& setting, qint64 value);
void writeSetting(UserDefaults& defaults, const StoredSetting<double>& setting, double value);
void writeSetting(UserDefaults& defaults, const StoredSetting<DateValue>& setting, const QDateTime& value);
void writeSetting(UserDefaults& defaults, const StoredSetting<TextListValue>& setting, const QStringList& value);
void writeSetting(
    UserDefaults& defaults, const StoredSetting<TextMapValue>& setting, const QMap<QString, QString>& value);
// A value that a silent conversion would store in another form (1 for true, a cut fraction) is refused.
template <typename V>
    requires(!std::same_as<V, bool>)
void writeSetting(UserDefaults&, const StoredSetting<bool>&, const V&) = delete;
template <typename V>
    requires(!std::integral<V> || std::same_as<V, bool>)
void writeSetting(UserDefaults&, const StoredSetting<qint64>&, const V&) = delete;
template <typename V>
    requires std::same_as<V, bool>
void writeSetting(UserDefaults&, const StoredSetting<double>&, const V&) = delete;
template <typename T, typename V> void writeSetting(const Setting<T>& setting, const V& value)
{
    writeSetting(standardDefaults(), StoredSetting<T>(setting), value);
}
template <typename T, typename V> void writeSetting(const StoredSetting<T>& setting, const V& value)
{
    writeSetting(standardDefaults(), setting, value);
}
// Stores the text only when the file takes it (UserDefaults::setIfSaved): false leaves the key as it was.
[[nodiscard]] bool writeSettingIfSaved(
    UserDefaults& defaults, const StoredSetting<const char*>& setting, const QString& value);

void removeSetting(UserDefaults& defaults, const StoredSettingName& setting);
void removeSetting(const StoredSettingName& setting);

// What a key holds exactly as stored, none when absent; restoreStoredValue puts such a value back verbatim
// (none removes the key). For borrowing a key and giving it back, and for copying it into an account's
// scope, whatever form an older version stored it in.
[[nodiscard]] std::optional<QVariant> storedValue(const UserDefaults& defaults, const StoredSettingName& setting);
void restoreStoredValue(
    UserDefaults& defaults, const StoredSettingName& setting, const std::optional<QVariant>& stored);
