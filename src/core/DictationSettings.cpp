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
    if (!storedValue(defaults(), SettingsKeys::typingSpeed))
        return std::nullopt;
    return readSetting(defaults(), SettingsKeys::typingSpeed);
}

QMap<QString, QString> contextOverrides()
{
    return ::contextOverrides();
}

QMap<QString, QString> domainOverrides()
{
    return readSetting(defaults(), SettingsKeys::domainOverrides);
}

bool hidePlaceholderWhileDictating()
{
    const QVariant value = storedValue(defaults(), SettingsKeys::hidePlaceholderWhileDictating).value_or(QVariant());
    return value.typeId() == QMetaType::Bool ? value.toBool()
                                             : SettingsKeys::hidePlaceholderWhileDictating.defaultValue;
}

} // namespace DictationSettings
