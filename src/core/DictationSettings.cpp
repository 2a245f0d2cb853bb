#include "core/DictationSettings.h"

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
    return readSetting(defaults(), SettingsKeys::hotkeyPreset);
}

qint64 hotkeyCustomKeyCode()
{
    return ::hotkeyCustomKeyCode();
}

qint64 hotkeyCustomModifiers()
{
    return readSetting(defaults(), SettingsKeys::hotkeyCustomModifiers);
}

QString hotkeyCustomLabel()
{
    return readSetting(defaults(), SettingsKeys::hotkeyCustomLabel);
}

bool betaMuteMusic()
{
    return readSetting(SettingsKeys::betaMuteMusic);
}

float silenceAbsoluteFloor()
{
    return float(readSetting(SettingsKeys::silenceAbsoluteFloor));
}

bool debugMode()
{
    return readSetting(SettingsKeys::debugMode);
}

std::optional<QString> typingSpeed()
{
    return defaults().stringValue(SettingsKeys::typingSpeed.name());
}

QMap<QString, QString> contextOverrides()
{
    return ::contextOverrides();
}

QMap<QString, QString> domainOverrides()
{
    return stringDictionary(defaults().object(SettingsKeys::domainOverrides.name())).value_or(QMap<QString, QString> {});
}

bool hidePlaceholderWhileDictating()
{
    const QVariant value = defaults().object(SettingsKeys::hidePlaceholderWhileDictating.name());
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

} // namespace DictationSettings
