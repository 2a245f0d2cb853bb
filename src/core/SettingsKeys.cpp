#include "core/SettingsKeys.h"

#include "platform/UserDefaults.h"

const std::vector<BoolSetting>& SettingsKeys::allBool()
{
#define QV_LIST_BOOL_SETTING(name, fallback, scope) SettingsKeys::name,
    static const std::vector<BoolSetting> all { QV_BOOL_SETTINGS(QV_LIST_BOOL_SETTING) };
#undef QV_LIST_BOOL_SETTING
    return all;
}

bool readSetting(const UserDefaults& defaults, const BoolSetting& setting)
{
    const QVariant value = defaults.object(setting.name());
    return value.isValid() ? UserDefaults::toBool(value) : setting.defaultValue;
}

bool readSetting(const BoolSetting& setting)
{
    return readSetting(UserDefaults::standard(), setting);
}

void writeSetting(UserDefaults& defaults, const BoolSetting& setting, bool value)
{
    defaults.set(setting.name(), value);
}

void writeSetting(const BoolSetting& setting, bool value)
{
    writeSetting(UserDefaults::standard(), setting, value);
}
