#include "core/Settings.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/DictationLanguageCheck.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {
UserDefaults& store()
{
    return UserDefaults::standard();
}

bool isSupported(const QString& code)
{
    return supportedLanguageCodes().contains(code);
}

// An integer number greater than zero, else the fallback (strings and fractions do not count).
qint64 positiveIntegerOr(const IntegerSetting& setting)
{
    const QVariant value = store().object(setting.name());
    const qint64 fallback = setting.defaultValue;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qint64 number = value.toLongLong();
        return number > 0 ? number : fallback;
    }
    default:
        return fallback;
    }
}

QString trimBlanksAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QMap<QString, QString> stringDictionaryOrEmpty(const QString& key)
{
    return stringDictionary(store().object(key)).value_or(QMap<QString, QString>());
}
} // namespace

bool defaultsBool(const QString& key, bool defaultValue)
{
    const QVariant value = store().object(key);
    return value.isValid() ? UserDefaults::toBool(value) : defaultValue;
}

float defaultsFloat(const QString& key, float defaultValue)
{
    const QVariant value = store().object(key);
    return value.isValid() ? float(UserDefaults::toDouble(value)) : defaultValue;
}

QString dictationLanguage()
{
    const QString language = readSetting(store(), SettingsKeys::language);
    if (language == QStringLiteral("auto") || language == QStringLiteral("misto") || isSupported(language))
        return language;
    return QStringLiteral("it");
}

QStringList spokenLanguages()
{
    const QStringList stored = store().stringArray(SettingsKeys::spokenLanguages.name()).value_or(QStringList());
    QStringList codes;
    for (const auto& code : stored)
        if (isSupported(code))
            codes.append(code);
    return codes;
}

void setSpokenLanguages(const QStringList& codes)
{
    QStringList kept;
    for (const auto& code : codes)
        if (isSupported(code))
            kept.append(code);
    writeSetting(SettingsKeys::spokenLanguages, kept);
}

QString primaryDictationLanguage()
{
    const QStringList spoken = spokenLanguages();
    if (!spoken.isEmpty())
        return spoken.first();
    const auto language = store().stringValue(SettingsKeys::language.name());
    if (language && isSupported(*language))
        return *language;
    return QStringLiteral("it");
}

bool isEnglishDictation(
    const QString& language, const std::optional<QString>& text, const DictationLanguageCheck& check)
{
    if (language == QStringLiteral("en"))
        return true;
    if (language != QStringLiteral("auto") || !text || text->isEmpty())
        return false;
    return check.languageOf(*text) == QStringLiteral("en");
}

bool restingHintWelcomeShown()
{
    return readSetting(SettingsKeys::restingHintWelcomeShown);
}

void markRestingHintWelcomeShown()
{
    writeSetting(SettingsKeys::restingHintWelcomeShown, true);
}

bool hasStoredAuthEmail()
{
    return normalizedAuthEmail(store()).has_value();
}

QStringList dictionaryTerms()
{
    static const QRegularExpression newline(QStringLiteral("\\R"));
    const QString text = dictionaryText(store()).value_or(QString());
    QStringList terms;
    for (const auto& piece : text.split(newline)) {
        const QString term = trimBlanksAndTabs(piece);
        if (!term.isEmpty())
            terms.append(term);
    }
    return terms;
}

StoredSetting<const char*> styleToneSetting(StyleCategory category)
{
    return StoredSetting<const char*>::variant(SettingsKeys::styleTone, QLatin1Char('-') + rawValue(category));
}

std::optional<QString> storedStyleTone(StyleCategory category, const UserDefaults& defaults)
{
    return defaults.stringValue(styleToneSetting(category).storedName(defaults));
}

std::optional<QString> storedStyleTone(StyleCategory category)
{
    return storedStyleTone(category, store());
}

StyleTone styleTone(StyleCategory category, const StylePackView& pack)
{
    return resolveStyleTone(storedStyleTone(category), pack);
}

void setStyleTone(StyleCategory category, StyleTone tone)
{
    writeSetting(styleToneSetting(category), rawValue(tone));
}

qint64 cleanupMinChars()
{
    return readSetting(SettingsKeys::cleanupMinChars);
}
double restingBarLength()
{
    return readSetting(SettingsKeys::restingBarLength);
}
double restingBarThickness()
{
    return readSetting(SettingsKeys::restingBarThickness);
}
double restingBarRounding()
{
    return readSetting(SettingsKeys::restingBarRounding);
}
double restingBarEdgeMargin()
{
    return readSetting(SettingsKeys::restingBarEdgeMargin);
}
double restingBarOpacity()
{
    return readSetting(SettingsKeys::restingBarOpacity);
}
QString restingBarColor()
{
    return readSetting(SettingsKeys::restingBarColor);
}
bool audioSyncEnabled()
{
    return readSetting(SettingsKeys::audioSyncEnabled);
}
double overlayScale()
{
    return readSetting(SettingsKeys::overlayScale);
}
qint64 hotkeyCustomKeyCode()
{
    return readSetting(SettingsKeys::hotkeyCustomKeyCode);
}

bool homeIsNotch(const NotchedScreen& screens)
{
    if (readSetting(store(), SettingsKeys::uiHome) != QStringLiteral("notch"))
        return false;
    return notchHomeExists(screens);
}

bool notchHomeExists(const NotchedScreen& screens)
{
    return screens.present();
}

QString appLanguage()
{
    const auto stored = store().stringValue(SettingsKeys::appLanguage.name());
    return stored && isSupported(*stored) ? *stored : QStringLiteral("it");
}

QMap<QString, QString> contextOverrides()
{
    return stringDictionaryOrEmpty(SettingsKeys::contextOverrides.name());
}

QMap<QString, QString> contextOverrideNames()
{
    return stringDictionaryOrEmpty(SettingsKeys::contextOverrideNames.name());
}

bool localDataStorageEnabled()
{
    return readSetting(store(), SettingsKeys::localDataStorage) != QStringLiteral("none");
}

void setDictationEnabled(bool enabled)
{
    writeSetting(SettingsKeys::dictationEnabled, enabled);
}

qint64 vadMinSpeechMs()
{
    return positiveIntegerOr(SettingsKeys::vadMinSpeechMs);
}
qint64 vadSpeechPadMs()
{
    return positiveIntegerOr(SettingsKeys::vadSpeechPadMs);
}

void markUserOnboarded(UserDefaults& defaults)
{
    if (const auto key = perEmailKey(SettingsKeys::userOnboarded.name() + QLatin1Char('.'), defaults))
        writeSetting(defaults, StoredSetting(SettingsKeys::userOnboarded, *key), true);
}

bool isUserOnboarded(const UserDefaults& defaults)
{
    const auto key = perEmailKey(SettingsKeys::userOnboarded.name() + QLatin1Char('.'), defaults);
    return key && defaults.boolValue(*key);
}

std::optional<QString> modelMirrorBase()
{
    const QString base = trimBlanksAndTabs(readSetting(store(), SettingsKeys::modelMirrorBase));
    if (base.isEmpty())
        return std::nullopt;
    return base;
}

qint64 dictationCount()
{
    return readSetting(SettingsKeys::dictationCount);
}

void setDictationCount(qint64 count)
{
    writeSetting(SettingsKeys::dictationCount, count);
}

std::optional<QDateTime> feedbackPromptLastShown()
{
    return store().date(SettingsKeys::feedbackPromptLastShown.name());
}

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
