#pragma once

#include "core/SettingsKeys.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class DictationLanguageCheck;
class NotchedScreen;
class UserDefaults;

// Every user setting is read afresh from the standard defaults at each call through one accessor per
// key, which carries the key's default, so an absent key never silently means false, zero or empty.

// The caller's default only when the key is absent; otherwise the store's own conversion.
[[nodiscard]] bool defaultsBool(const QString& key, bool defaultValue);
[[nodiscard]] float defaultsFloat(const QString& key, float defaultValue);

// "auto" and "misto" as stored, a supported code, else "it".
[[nodiscard]] QString dictationLanguage();
// Only supported codes, in stored order (duplicates kept).
[[nodiscard]] QStringList spokenLanguages();
void setSpokenLanguages(const QStringList& codes);
[[nodiscard]] QString primaryDictationLanguage();
// True for "en"; for "auto", when the given language check finds English in a non-empty text.
[[nodiscard]] bool isEnglishDictation(
    const QString& language, const std::optional<QString>& text, const DictationLanguageCheck& check);

// The one-time welcome card has been shown on this installation ("restingHintWelcomeShown", default false).
[[nodiscard]] bool restingHintWelcomeShown();
void markRestingHintWelcomeShown();
// A non-blank sign-in e-mail is stored ("authEmail"): the signed-out card then says the session ended.
[[nodiscard]] bool hasStoredAuthEmail();

// The per-account dictionary, one trimmed term per line, blank lines dropped.
[[nodiscard]] QStringList dictionaryTerms();

// The key of a category's tone: styleTone-category, per account.
[[nodiscard]] StoredSetting<const char*> styleToneSetting(StyleCategory category);
// The tone as stored for the category (none when absent), before a style pack decides the imported one.
[[nodiscard]] std::optional<QString> storedStyleTone(StyleCategory category, const UserDefaults& defaults);
[[nodiscard]] std::optional<QString> storedStyleTone(StyleCategory category);
// The stored tone, the imported one only while the given pack is installed.
[[nodiscard]] StyleTone styleTone(StyleCategory category, const StylePackView& pack);
void setStyleTone(StyleCategory category, StyleTone tone);

[[nodiscard]] qint64 cleanupMinChars();
[[nodiscard]] double restingBarLength();
[[nodiscard]] double restingBarThickness();
[[nodiscard]] double restingBarRounding();
[[nodiscard]] double restingBarEdgeMargin();
[[nodiscard]] double restingBarOpacity();
// The resting bar's colour text ("#1B1C1E" when absent), the one default of every reader.
[[nodiscard]] QString restingBarColor();
// Two-way audios sync; on unless the user turned it off (the one-time notice asks before the first run).
[[nodiscard]] bool audioSyncEnabled();
[[nodiscard]] double overlayScale();
// -1 means no custom key.
[[nodiscard]] qint64 hotkeyCustomKeyCode();
// True only for "notch" on a screen that has a notch.
[[nodiscard]] bool homeIsNotch(const NotchedScreen& screens);
// A screen with a notch is there, so the notch can be the home at all: texts about the notch show only then.
[[nodiscard]] bool notchHomeExists(const NotchedScreen& screens);
// A supported code, else "it". The setter is setAppLanguage (Localization.h).
[[nodiscard]] QString appLanguage();
[[nodiscard]] QMap<QString, QString> contextOverrides();
[[nodiscard]] QMap<QString, QString> contextOverrideNames();
// false only for the exact value "none".
[[nodiscard]] bool localDataStorageEnabled();
// Stores the flag; its subscribers hear the key's change (SettingChanges.h).
void setDictationEnabled(bool enabled);
[[nodiscard]] qint64 vadMinSpeechMs();
[[nodiscard]] qint64 vadSpeechPadMs();
void markUserOnboarded(UserDefaults& defaults);
[[nodiscard]] bool isUserOnboarded(const UserDefaults& defaults);
// Trimmed of blanks and tabs; none when empty.
[[nodiscard]] std::optional<QString> modelMirrorBase();
[[nodiscard]] qint64 dictationCount();
void setDictationCount(qint64 count);
[[nodiscard]] std::optional<QDateTime> feedbackPromptLastShown();

// Each accessor above reads the store it is given in this form; the forms above read the standard store, for
// the callers not handed one yet.
[[nodiscard]] bool defaultsBool(const UserDefaults& defaults, const QString& key, bool defaultValue);
[[nodiscard]] float defaultsFloat(const UserDefaults& defaults, const QString& key, float defaultValue);
[[nodiscard]] QString dictationLanguage(const UserDefaults& defaults);
[[nodiscard]] QStringList spokenLanguages(const UserDefaults& defaults);
void setSpokenLanguages(UserDefaults& defaults, const QStringList& codes);
[[nodiscard]] QString primaryDictationLanguage(const UserDefaults& defaults);
[[nodiscard]] bool restingHintWelcomeShown(const UserDefaults& defaults);
void markRestingHintWelcomeShown(UserDefaults& defaults);
[[nodiscard]] bool hasStoredAuthEmail(const UserDefaults& defaults);
[[nodiscard]] QStringList dictionaryTerms(const UserDefaults& defaults);
[[nodiscard]] StyleTone styleTone(const UserDefaults& defaults, StyleCategory category, const StylePackView& pack);
void setStyleTone(UserDefaults& defaults, StyleCategory category, StyleTone tone);
[[nodiscard]] qint64 cleanupMinChars(const UserDefaults& defaults);
[[nodiscard]] double restingBarLength(const UserDefaults& defaults);
[[nodiscard]] double restingBarThickness(const UserDefaults& defaults);
[[nodiscard]] double restingBarRounding(const UserDefaults& defaults);
[[nodiscard]] double restingBarEdgeMargin(const UserDefaults& defaults);
[[nodiscard]] double restingBarOpacity(const UserDefaults& defaults);
[[nodiscard]] QString restingBarColor(const UserDefaults& defaults);
[[nodiscard]] bool audioSyncEnabled(const UserDefaults& defaults);
[[nodiscard]] double overlayScale(const UserDefaults& defaults);
[[nodiscard]] qint64 hotkeyCustomKeyCode(const UserDefaults& defaults);
[[nodiscard]] bool homeIsNotch(const UserDefaults& defaults, const NotchedScreen& screens);
[[nodiscard]] QString appLanguage(const UserDefaults& defaults);
[[nodiscard]] QMap<QString, QString> contextOverrides(const UserDefaults& defaults);
[[nodiscard]] QMap<QString, QString> contextOverrideNames(const UserDefaults& defaults);
[[nodiscard]] bool localDataStorageEnabled(const UserDefaults& defaults);
void setDictationEnabled(UserDefaults& defaults, bool enabled);
[[nodiscard]] qint64 vadMinSpeechMs(const UserDefaults& defaults);
[[nodiscard]] qint64 vadSpeechPadMs(const UserDefaults& defaults);
[[nodiscard]] std::optional<QString> modelMirrorBase(const UserDefaults& defaults);
[[nodiscard]] qint64 dictationCount(const UserDefaults& defaults);
void setDictationCount(UserDefaults& defaults, qint64 count);
[[nodiscard]] std::optional<QDateTime> feedbackPromptLastShown(const UserDefaults& defaults);

// A map whose every value is a string, else none.
[[nodiscard]] std::optional<QMap<QString, QString>> stringDictionary(const QVariant& value);
