/*
 * Turns the raw values of a settings store into usable settings and writes some of them back.
 * Plain accessors go through readSetting and writeSetting, which resolve the stored name,
 * including the account scope, and supply the declared default. Accessors that must tell absent,
 * mistyped and unsupported values apart query the store directly under setting.name(), which
 * carries no account scope and therefore suits only keys that are not per account. No setting is
 * cached here, so a write shows up in the next read. The forms without a store at the end pass
 * standardDefaults() to the forms above them.
 */
#include "core/Settings.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/DictationLanguageCheck.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {
// The same test filters language codes on reading and on writing, so a code that is no longer
// supported disappears from the results even if it is still stored.
bool isSupported(const QString& code)
{
    return supportedLanguageCodes().contains(code);
}

// An integer number greater than zero, else the fallback (strings and fractions do not count).
qint64 positiveIntegerOr(const UserDefaults& defaults, const IntegerSetting& setting)
{
    // The raw variant is needed because its type decides the outcome; readSetting would already
    // have converted the value to a number.
    const QVariant value = defaults.object(setting.name());
    const qint64 fallback = setting.defaultValue;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Zero and negative numbers also give the fallback: with a default of 120, a stored 0 or
        // -5 reads as 120, while a stored 1 stays 1.
        const qint64 number = value.toLongLong();
        return number > 0 ? number : fallback;
    }
    // An absent key arrives here too, as an invalid variant, and so does a stored boolean, which
    // has a type of its own.
    default:
        return fallback;
    }
}

// Removes spaces and tabs from both ends only, leaving inner ones and any other whitespace: "\t a
// b " becomes "a b". Text made only of blanks becomes empty, which callers use as their test for
// nothing entered.
QString trimBlanksAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    // Comparing with start keeps the range from turning negative: for three spaces the first loop
    // ends with start at 3, equal to end, and this one does not run.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Treats an absent key and a malformed map alike, as an empty map, so callers cannot tell the two
// apart.
QMap<QString, QString> stringDictionaryOrEmpty(const UserDefaults& defaults, const QString& key)
{
    return stringDictionary(defaults.object(key)).value_or(QMap<QString, QString>());
}
} // namespace

// Looks the key up exactly as given, so a name that depends on the account must already carry its
// scope. A stored false is a valid value and wins over a default of true.
bool defaultsBool(const UserDefaults& defaults, const QString& key, bool defaultValue)
{
    const QVariant value = defaults.object(key);
    return value.isValid() ? UserDefaults::toBool(value) : defaultValue;
}

// Converts through double and then narrows to float, so a stored number may lose precision. A
// stored 0 is returned as 0, not replaced by the default.
float defaultsFloat(const UserDefaults& defaults, const QString& key, float defaultValue)
{
    const QVariant value = defaults.object(key);
    return value.isValid() ? float(UserDefaults::toDouble(value)) : defaultValue;
}

// Lets the two special modes through before the check against supported codes. Callers must
// therefore be ready for a result that is not a language code; primaryDictationLanguage is the one
// that reduces the choice to a single language.
QString dictationLanguage(const UserDefaults& defaults)
{
    const QString language = readSetting(defaults, SettingsKeys::language);
    if (language == QStringLiteral("auto") || language == QStringLiteral("misto") || isSupported(language))
        return language;
    return QStringLiteral("it");
}

// Filters on every read without rewriting the store. With "it", an unsupported code and "en"
// stored, the result is "it", "en", and an absent or unreadable list gives an empty result.
QStringList spokenLanguages(const UserDefaults& defaults)
{
    const QStringList stored = defaults.stringArray(SettingsKeys::spokenLanguages.name()).value_or(QStringList());
    QStringList codes;
    for (const auto& code : stored)
        if (isSupported(code))
            codes.append(code);
    return codes;
}

// Drops unsupported codes before storing and keeps the order, which matters because the first code
// becomes the primary language. If none is left, an empty list is stored and
// primaryDictationLanguage falls back to the single language setting.
void setSpokenLanguages(UserDefaults& defaults, const QStringList& codes)
{
    QStringList kept;
    for (const auto& code : codes)
        if (isSupported(code))
            kept.append(code);
    writeSetting(defaults, SettingsKeys::spokenLanguages, kept);
}

// Picks one language in three steps: the first supported spoken language, then the single language
// setting if it is a supported code, then "it". With "en", "it" spoken, the answer is "en"
// whatever the language setting holds.
QString primaryDictationLanguage(const UserDefaults& defaults)
{
    const QStringList spoken = spokenLanguages(defaults);
    if (!spoken.isEmpty())
        return spoken.first();
    const auto language = defaults.stringValue(SettingsKeys::language.name());
    if (language && isSupported(*language))
        return *language;
    return QStringLiteral("it");
}

// Runs the language check only for "auto" with some text, after the cheap cases are settled. Other
// modes, "misto" included, give false without looking at the text.
bool isEnglishDictation(
    const QString& language, const std::optional<QString>& text, const DictationLanguageCheck& check)
{
    if (language == QStringLiteral("en"))
        return true;
    if (language != QStringLiteral("auto") || !text || text->isEmpty())
        return false;
    return check.languageOf(*text) == QStringLiteral("en");
}

bool restingHintWelcomeShown(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingHintWelcomeShown);
}

void markRestingHintWelcomeShown(UserDefaults& defaults)
{
    writeSetting(defaults, SettingsKeys::restingHintWelcomeShown, true);
}

// Relies on normalizedAuthEmail for what counts as an e-mail, so this answer agrees with the other
// users of that function.
bool hasStoredAuthEmail(const UserDefaults& defaults)
{
    return normalizedAuthEmail(defaults).has_value();
}

QStringList dictionaryTerms(const UserDefaults& defaults)
{
    // Matches any line break, with a carriage return and line feed counting as one. It is static
    // so that the pattern is built once rather than on each call.
    static const QRegularExpression newline(QStringLiteral("\\R"));
    const QString text = dictionaryText(defaults).value_or(QString());
    QStringList terms;
    // "alpha\n\n beta " splits into "alpha", an empty piece and " beta ", and yields the terms
    // "alpha" and "beta". Repeated terms are kept.
    for (const auto& piece : text.split(newline)) {
        const QString term = trimBlanksAndTabs(piece);
        if (!term.isEmpty())
            terms.append(term);
    }
    return terms;
}

// Appends "-" and the category to the declared name and keeps the key's per-account scope. The
// account part is added later, when the name is resolved against a store, so the result stays
// right after an account switch.
StoredSetting<const char*> styleToneSetting(StyleCategory category)
{
    return StoredSetting<const char*>::variant(SettingsKeys::styleTone, QLatin1Char('-') + rawValue(category));
}

// Asks the store directly instead of using readSetting, which would turn an absent tone into the
// declared default text and hide that nothing was chosen.
std::optional<QString> storedStyleTone(StyleCategory category, const UserDefaults& defaults)
{
    return defaults.stringValue(styleToneSetting(category).storedName(defaults));
}

StyleTone styleTone(const UserDefaults& defaults, StyleCategory category, const StylePackView& pack)
{
    return resolveStyleTone(storedStyleTone(category, defaults), pack);
}

// Writes through the same styleToneSetting that reading uses, so the tone lands under the current
// account and only for this category.
void setStyleTone(UserDefaults& defaults, StyleCategory category, StyleTone tone)
{
    writeSetting(defaults, styleToneSetting(category), rawValue(tone));
}

qint64 cleanupMinChars(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::cleanupMinChars);
}
// Returns the number as stored, without limiting it to a range; the other resting bar numbers and
// overlayScale behave the same way.
double restingBarLength(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarLength);
}
double restingBarThickness(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarThickness);
}
double restingBarRounding(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarRounding);
}
double restingBarEdgeMargin(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarEdgeMargin);
}
double restingBarOpacity(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarOpacity);
}
QString restingBarColor(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingBarColor);
}
bool audioSyncEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::audioSyncEnabled);
}
double overlayScale(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::overlayScale);
}
qint64 hotkeyCustomKeyCode(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::hotkeyCustomKeyCode);
}

// Tests the setting first, so the screens are queried only when the user chose the notch. The
// stored choice is left alone when no such screen is present, and takes effect again once one is.
bool homeIsNotch(const UserDefaults& defaults, const NotchedScreen& screens)
{
    if (readSetting(defaults, SettingsKeys::uiHome) != QStringLiteral("notch"))
        return false;
    return notchHomeExists(screens);
}

bool notchHomeExists(const NotchedScreen& screens)
{
    return screens.present();
}

// An unsupported stored code reads as "it" but stays in the store.
QString appLanguage(const UserDefaults& defaults)
{
    const auto stored = defaults.stringValue(SettingsKeys::appLanguage.name());
    return stored && isSupported(*stored) ? *stored : QStringLiteral("it");
}

QMap<QString, QString> contextOverrides(const UserDefaults& defaults)
{
    return stringDictionaryOrEmpty(defaults, SettingsKeys::contextOverrides.name());
}

QMap<QString, QString> contextOverrideNames(const UserDefaults& defaults)
{
    return stringDictionaryOrEmpty(defaults, SettingsKeys::contextOverrideNames.name());
}

bool localDataStorageEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::localDataStorage) != QStringLiteral("none");
}

void setDictationEnabled(UserDefaults& defaults, bool enabled)
{
    writeSetting(defaults, SettingsKeys::dictationEnabled, enabled);
}

// Uses the strict integer reader, so a value stored as the text "300" or as 250.5 is ignored and
// the declared 120 applies.
qint64 vadMinSpeechMs(const UserDefaults& defaults)
{
    return positiveIntegerOr(defaults, SettingsKeys::vadMinSpeechMs);
}
qint64 vadSpeechPadMs(const UserDefaults& defaults)
{
    return positiveIntegerOr(defaults, SettingsKeys::vadSpeechPadMs);
}

// Records the flag under the e-mail's own name, so another e-mail on the same installation starts
// without it. Nothing is written when perEmailKey gives no name.
void markUserOnboarded(UserDefaults& defaults)
{
    if (const auto key = perEmailKey(SettingsKeys::userOnboarded.name() + QLatin1Char('.'), defaults))
        writeSetting(defaults, StoredSetting(SettingsKeys::userOnboarded, *key), true);
}

// Builds the name exactly as markUserOnboarded does; the two must change together or earlier marks
// would no longer be found. Without a name the answer is false.
bool isUserOnboarded(const UserDefaults& defaults)
{
    const auto key = perEmailKey(SettingsKeys::userOnboarded.name() + QLatin1Char('.'), defaults);
    return key && defaults.boolValue(*key);
}

std::optional<QString> modelMirrorBase(const UserDefaults& defaults)
{
    const QString base = trimBlanksAndTabs(readSetting(defaults, SettingsKeys::modelMirrorBase));
    if (base.isEmpty())
        return std::nullopt;
    return base;
}

// The key is per account, so readSetting picks the count of whoever is signed in, and switching
// accounts switches the count.
qint64 dictationCount(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::dictationCount);
}

void setDictationCount(UserDefaults& defaults, qint64 count)
{
    writeSetting(defaults, SettingsKeys::dictationCount, count);
}

std::optional<QDateTime> feedbackPromptLastShown(const UserDefaults& defaults)
{
    return defaults.date(SettingsKeys::feedbackPromptLastShown.name());
}

// Accepts the map whole or not at all: {"a": "x", "b": 1} gives none because of the number,
// without keeping "a". An empty map is valid and gives an empty result, not none.
std::optional<QMap<QString, QString>> stringDictionary(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    QMap<QString, QString> strings;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        strings.insert(it.key(), it.value().toString());
    }
    return strings;
}

// The same in the standard store, for the callers not handed one yet.
bool defaultsBool(const QString& key, bool defaultValue)
{
    // The extra store argument selects the overload above; without it this function would call
    // itself. The same holds for the forwarding functions that follow.
    return defaultsBool(standardDefaults(), key, defaultValue);
}
float defaultsFloat(const QString& key, float defaultValue)
{
    return defaultsFloat(standardDefaults(), key, defaultValue);
}
QString dictationLanguage()
{
    return dictationLanguage(standardDefaults());
}
QStringList spokenLanguages()
{
    return spokenLanguages(standardDefaults());
}
void setSpokenLanguages(const QStringList& codes)
{
    setSpokenLanguages(standardDefaults(), codes);
}
QString primaryDictationLanguage()
{
    return primaryDictationLanguage(standardDefaults());
}
bool restingHintWelcomeShown()
{
    return restingHintWelcomeShown(standardDefaults());
}
void markRestingHintWelcomeShown()
{
    markRestingHintWelcomeShown(standardDefaults());
}
bool hasStoredAuthEmail()
{
    return hasStoredAuthEmail(standardDefaults());
}
QStringList dictionaryTerms()
{
    return dictionaryTerms(standardDefaults());
}
std::optional<QString> storedStyleTone(StyleCategory category)
{
    // The store comes last here, unlike in the other forms that take one.
    return storedStyleTone(category, standardDefaults());
}
StyleTone styleTone(StyleCategory category, const StylePackView& pack)
{
    return styleTone(standardDefaults(), category, pack);
}
void setStyleTone(StyleCategory category, StyleTone tone)
{
    setStyleTone(standardDefaults(), category, tone);
}
qint64 cleanupMinChars()
{
    return cleanupMinChars(standardDefaults());
}
double restingBarLength()
{
    return restingBarLength(standardDefaults());
}
double restingBarThickness()
{
    return restingBarThickness(standardDefaults());
}
double restingBarRounding()
{
    return restingBarRounding(standardDefaults());
}
double restingBarEdgeMargin()
{
    return restingBarEdgeMargin(standardDefaults());
}
double restingBarOpacity()
{
    return restingBarOpacity(standardDefaults());
}
QString restingBarColor()
{
    return restingBarColor(standardDefaults());
}
bool audioSyncEnabled()
{
    return audioSyncEnabled(standardDefaults());
}
double overlayScale()
{
    return overlayScale(standardDefaults());
}
qint64 hotkeyCustomKeyCode()
{
    return hotkeyCustomKeyCode(standardDefaults());
}
bool homeIsNotch(const NotchedScreen& screens)
{
    return homeIsNotch(standardDefaults(), screens);
}
QString appLanguage()
{
    return appLanguage(standardDefaults());
}
QMap<QString, QString> contextOverrides()
{
    return contextOverrides(standardDefaults());
}
QMap<QString, QString> contextOverrideNames()
{
    return contextOverrideNames(standardDefaults());
}
bool localDataStorageEnabled()
{
    return localDataStorageEnabled(standardDefaults());
}
void setDictationEnabled(bool enabled)
{
    setDictationEnabled(standardDefaults(), enabled);
}
qint64 vadMinSpeechMs()
{
    return vadMinSpeechMs(standardDefaults());
}
qint64 vadSpeechPadMs()
{
    return vadSpeechPadMs(standardDefaults());
}
std::optional<QString> modelMirrorBase()
{
    return modelMirrorBase(standardDefaults());
}
qint64 dictationCount()
{
    return dictationCount(standardDefaults());
}
void setDictationCount(qint64 count)
{
    // Replaces the stored count; adding to it takes a dictationCount call first, with the same
    // account signed in for both.
    setDictationCount(standardDefaults(), count);
}
std::optional<QDateTime> feedbackPromptLastShown()
{
    return feedbackPromptLastShown(standardDefaults());
}
