/*
 * Reads the dictation settings from the defaults store at each call, with a fallback for absent
 * values, so a change shows at the next read. Some functions ask the store directly, others go
 * through shared accessors.
 */
#include "dictation/DictationSettings.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace DictationSettings {
namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}
} // namespace

QString hotkeyPreset()
{
    return defaults().stringValue(QStringLiteral("hotkeyPreset")).value_or(QStringLiteral("opt-space"));
}

qint64 hotkeyCustomKeyCode()
{
    // The leading :: is required: without it the name would resolve to this function, which would
    // call itself endlessly.
    return ::hotkeyCustomKeyCode();
}

qint64 hotkeyCustomModifiers()
{
    return defaults().integerValue(QStringLiteral("hotkeyCustomModifiers"));
}

QString hotkeyCustomLabel()
{
    return defaults().stringValue(QStringLiteral("hotkeyCustomLabel")).value_or(QString());
}

bool betaMuteMusic()
{
    return readSetting(SettingsKeys::betaMuteMusic);
}

float silenceAbsoluteFloor()
{
    return defaultsFloat(QStringLiteral("silenceAbsoluteFloor"), 0.002f);
}

bool debugMode()
{
    return readSetting(SettingsKeys::debugMode);
}

std::optional<QString> typingSpeed()
{
    return defaults().stringValue(QStringLiteral("typingSpeed"));
}

QMap<QString, QString> contextOverrides()
{
    return ::contextOverrides();
}

QMap<QString, QString> domainOverrides()
{
    return stringDictionary(defaults().object(QStringLiteral("domainOverrides"))).value_or(QMap<QString, QString> {});
}

bool hidePlaceholderWhileDictating()
{
    const QVariant value = defaults().object(QStringLiteral("hidePlaceholderWhileDictating"));
    // Only a real bool counts: a stored string "false" still gives true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

} // namespace DictationSettings
