/*
 * Reads the dictation settings out of a defaults store as typed values. Each value comes in two
 * forms: one reads the store it is handed, the other takes no argument and passes the standard
 * store to the first, so the reading rule stands in one place. No value is kept here, so each call
 * asks the store again. Defaults come from the SettingsKeys entries, and two readers add rules of
 * their own for absent or mistyped values.
 */
#include "core/DictationSettings.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace DictationSettings {

QString hotkeyPreset(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::hotkeyPreset);
}

qint64 hotkeyCustomKeyCode(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::hotkeyCustomKeyCode);
}

qint64 hotkeyCustomModifiers(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::hotkeyCustomModifiers);
}

QString hotkeyCustomLabel(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::hotkeyCustomLabel);
}

bool betaMuteMusic(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::betaMuteMusic);
}

float silenceAbsoluteFloor(const UserDefaults& defaults)
{
    // The conversion rounds to float precision, so compare the result with a float: 0.002 as a
    // double is not equal to it.
    return float(readSetting(defaults, SettingsKeys::silenceAbsoluteFloor));
}

bool debugMode(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::debugMode);
}

std::optional<QString> typingSpeed(const UserDefaults& defaults)
{
    // The presence test comes first because readSetting alone would not tell the caller that
    // nothing is stored.
    if (!storedValue(defaults, SettingsKeys::typingSpeed))
        return std::nullopt;
    return readSetting(defaults, SettingsKeys::typingSpeed);
}

QMap<QString, QString> contextOverrides(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::contextOverrides);
}

QMap<QString, QString> domainOverrides(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::domainOverrides);
}

bool hidePlaceholderWhileDictating(const UserDefaults& defaults)
{
    // An absent key becomes an invalid QVariant, which fails the type test below just as a
    // mistyped value does. The test is strict and converts nothing: a stored string "false" or
    // number 0 yields the default, only a real bool counts.
    const QVariant value = storedValue(defaults, SettingsKeys::hidePlaceholderWhileDictating).value_or(QVariant());
    return value.typeId() == QMetaType::Bool ? value.toBool()
                                             : SettingsKeys::hidePlaceholderWhileDictating.defaultValue;
}

QString hotkeyPreset()
{
    return hotkeyPreset(standardDefaults());
}
qint64 hotkeyCustomKeyCode()
{
    return DictationSettings::hotkeyCustomKeyCode(standardDefaults());
}
qint64 hotkeyCustomModifiers()
{
    return hotkeyCustomModifiers(standardDefaults());
}
QString hotkeyCustomLabel()
{
    return hotkeyCustomLabel(standardDefaults());
}
bool betaMuteMusic()
{
    return betaMuteMusic(standardDefaults());
}
float silenceAbsoluteFloor()
{
    return silenceAbsoluteFloor(standardDefaults());
}
bool debugMode()
{
    return debugMode(standardDefaults());
}
std::optional<QString> typingSpeed()
{
    return typingSpeed(standardDefaults());
}
QMap<QString, QString> contextOverrides()
{
    return DictationSettings::contextOverrides(standardDefaults());
}
QMap<QString, QString> domainOverrides()
{
    return domainOverrides(standardDefaults());
}
bool hidePlaceholderWhileDictating()
{
    return hidePlaceholderWhileDictating(standardDefaults());
}

} // namespace DictationSettings
