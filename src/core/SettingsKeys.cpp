#include "core/SettingsKeys.h"

#include "platform/UserDefaults.h"

#define QV_LIST_SETTING(name, fallback, scope) SettingsKeys::name,

const std::vector<BoolSetting>& SettingsKeys::allBool()
{
    static const std::vector<BoolSetting> all { QV_BOOL_SETTINGS(QV_LIST_SETTING) };
    return all;
}

const std::vector<TextSetting>& SettingsKeys::allText()
{
    static const std::vector<TextSetting> all { QV_TEXT_SETTINGS(QV_LIST_SETTING) };
    return all;
}

const std::vector<IntegerSetting>& SettingsKeys::allInteger()
{
    static const std::vector<IntegerSetting> all { QV_INTEGER_SETTINGS(QV_LIST_SETTING) };
    return all;
}

const std::vector<RealSetting>& SettingsKeys::allReal()
{
    static const std::vector<RealSetting> all { QV_REAL_SETTINGS(QV_LIST_SETTING) };
    return all;
}

#define QV_LIST_NAMED_SETTING(name, scope) SettingsKeys::name,

const std::vector<DateSetting>& SettingsKeys::allDate()
{
    static const std::vector<DateSetting> all { QV_DATE_SETTINGS(QV_LIST_NAMED_SETTING) };
    return all;
}

const std::vector<TextListSetting>& SettingsKeys::allTextList()
{
    static const std::vector<TextListSetting> all { QV_TEXT_LIST_SETTINGS(QV_LIST_NAMED_SETTING) };
    return all;
}

const std::vector<TextMapSetting>& SettingsKeys::allTextMap()
{
    static const std::vector<TextMapSetting> all { QV_TEXT_MAP_SETTINGS(QV_LIST_NAMED_SETTING) };
    return all;
}

QStringList SettingsKeys::allNames()
{
    QStringList names;
    const auto add = [&names](const auto& all) {
        for (const auto& setting : all)
            names << setting.name();
    };
    add(allBool());
    add(allText());
    add(allInteger());
    add(allReal());
    add(allDate());
    add(allTextList());
    add(allTextMap());
    return names;
}

UserDefaults& standardDefaults()
{
    return UserDefaults::standard();
}

bool readSetting(const UserDefaults& defaults, const BoolSetting& setting)
{
    const QVariant value = defaults.object(setting.name());
    return value.isValid() ? UserDefaults::toBool(value) : setting.defaultValue;
}

QString readSetting(const UserDefaults& defaults, const TextSetting& setting)
{
    return defaults.stringValue(setting.name()).value_or(QString::fromUtf8(setting.defaultValue));
}

qint64 readSetting(const UserDefaults& defaults, const IntegerSetting& setting)
{
    const QVariant value = defaults.object(setting.name());
    return value.isValid() ? UserDefaults::toInteger(value) : setting.defaultValue;
}

double readSetting(const UserDefaults& defaults, const RealSetting& setting)
{
    const QVariant value = defaults.object(setting.name());
    return value.isValid() ? UserDefaults::toDouble(value) : setting.defaultValue;
}

void writeSetting(UserDefaults& defaults, const BoolSetting& setting, bool value)
{
    defaults.set(setting.name(), value);
}

void writeSetting(UserDefaults& defaults, const TextSetting& setting, const QString& value)
{
    defaults.set(setting.name(), value);
}

void writeSetting(UserDefaults& defaults, const IntegerSetting& setting, qint64 value)
{
    defaults.set(setting.name(), value);
}

void writeSetting(UserDefaults& defaults, const RealSetting& setting, double value)
{
    defaults.set(setting.name(), value);
}

std::optional<QDateTime> readSetting(const UserDefaults& defaults, const DateSetting& setting)
{
    return defaults.date(setting.name());
}

QStringList readSetting(const UserDefaults& defaults, const TextListSetting& setting)
{
    return defaults.stringArray(setting.name()).value_or(QStringList());
}

void writeSetting(UserDefaults& defaults, const DateSetting& setting, const QDateTime& value)
{
    defaults.set(setting.name(), value);
}

void writeSetting(UserDefaults& defaults, const TextListSetting& setting, const QStringList& value)
{
    defaults.set(setting.name(), value);
}
