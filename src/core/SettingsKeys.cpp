/*
 * Carries out the reading, writing, removal and watching of declared settings. Each operation on a
 * value first asks the setting for its stored name, which for a key that follows the account
 * depends on the identity in that same store at that moment, and then calls the store under that
 * name. Reads supply the declared default or an empty value when nothing usable is stored, and
 * writes go through UserDefaultsByName. The listing functions expand the tables in the header, so
 * a key added there appears in them without a change here.
 */
#include "core/SettingsKeys.h"

#include "core/SettingChanges.h"
#include "core/Settings.h"
#include "platform/UserDefaultsByName.h"

// Turns a table row into the constant of that name and ignores the default and scope, which the
// constant already holds. The trailing comma is allowed in a braced list.
#define QV_LIST_SETTING(name, fallback, scope) SettingsKeys::name,

const std::vector<BoolSetting>& SettingsKeys::allBool()
{
    // Built on the first call and kept, so the returned reference stays valid for later use; the
    // other lists work the same way.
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

// The date, list and map tables have no default column, so their rows pass two arguments and need
// a macro of their own.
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

// Gives names as declared, without account scopes, e-mails or style categories, so a stored name
// such as one beginning "styleTone-" is not in the result. The list is built anew on each call.
QStringList SettingsKeys::allNames()
{
    QStringList names;
    // Generic because each list has a different element type; only name() is needed from them.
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

StoredSettingName::StoredSettingName(const QString& declared, QString stored, bool followsAccount)
    : m_name(std::move(stored))
    , m_followsAccount(followsAccount)
{
    // Checks m_name because stored has been moved from by now. The prefix rule ties a made-up name
    // to its declaration; the declared name itself also passes.
    Q_ASSERT(m_name.startsWith(declared));
}

// Resolved on each call and not remembered, so one setting object follows account switches. Names
// fixed by inScope or plainName do not follow the account and come back unchanged, which keeps a
// scope from being added twice.
QString StoredSettingName::storedName(const UserDefaults& defaults) const
{
    return m_followsAccount ? perAccountKey(m_name, defaults) : m_name;
}

bool StoredSettingName::isStoredAs(const UserDefaults& defaults, const QString& stored) const
{
    // A change of user id or e-mail can move a per-account key to another stored name, so its
    // value may differ although nothing was written under that name. Shared keys and fixed names
    // skip this test.
    if (m_followsAccount && (stored == SettingsKeys::authUserId.name() || stored == SettingsKeys::authEmail.name()))
        return true;
    return stored == storedName(defaults);
}

bool readSetting(const UserDefaults& defaults, const StoredSetting<bool>& setting)
{
    // The variant's validity separates an absent key from a stored false; reading a plain boolean
    // would lose that difference and bypass a default of true.
    const QVariant value = defaults.object(setting.storedName(defaults));
    return value.isValid() ? UserDefaults::toBool(value) : setting.setting.defaultValue;
}

QString readSetting(const UserDefaults& defaults, const StoredSetting<const char*>& setting)
{
    return defaults.stringValue(setting.storedName(defaults)).value_or(QString::fromUtf8(setting.setting.defaultValue));
}

qint64 readSetting(const UserDefaults& defaults, const StoredSetting<qint64>& setting)
{
    const QVariant value = defaults.object(setting.storedName(defaults));
    return value.isValid() ? UserDefaults::toInteger(value) : setting.setting.defaultValue;
}

double readSetting(const UserDefaults& defaults, const StoredSetting<double>& setting)
{
    const QVariant value = defaults.object(setting.storedName(defaults));
    return value.isValid() ? UserDefaults::toDouble(value) : setting.setting.defaultValue;
}

std::optional<QDateTime> readSetting(const UserDefaults& defaults, const StoredSetting<DateValue>& setting)
{
    return defaults.date(setting.storedName(defaults));
}

// Has no declared default to fall back on, so an absent list and a stored empty one look the same
// to the caller.
QStringList readSetting(const UserDefaults& defaults, const StoredSetting<TextListValue>& setting)
{
    return defaults.stringArray(setting.storedName(defaults)).value_or(QStringList());
}

QMap<QString, QString> readSetting(const UserDefaults& defaults, const StoredSetting<TextMapValue>& setting)
{
    return stringDictionary(defaults.object(setting.storedName(defaults))).value_or(QMap<QString, QString>());
}

// Resolves the name just as readSetting does, so a value written is the one read back as long as
// the account stays the same.
void writeSetting(UserDefaults& defaults, const StoredSetting<bool>& setting, bool value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(UserDefaults& defaults, const StoredSetting<const char*>& setting, const QString& value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(UserDefaults& defaults, const StoredSetting<qint64>& setting, qint64 value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(UserDefaults& defaults, const StoredSetting<double>& setting, double value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(UserDefaults& defaults, const StoredSetting<DateValue>& setting, const QDateTime& value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(UserDefaults& defaults, const StoredSetting<TextListValue>& setting, const QStringList& value)
{
    UserDefaultsByName::set(defaults, setting.storedName(defaults), value);
}

void writeSetting(
    UserDefaults& defaults, const StoredSetting<TextMapValue>& setting, const QMap<QString, QString>& value)
{
    // Rebuilt as a variant map because stringDictionary accepts only that type with text values
    // when the setting is read back.
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(it.key(), it.value());
    UserDefaultsByName::set(defaults, setting.storedName(defaults), map);
}

bool writeSettingIfSaved(UserDefaults& defaults, const StoredSetting<const char*>& setting, const QString& value)
{
    return UserDefaultsByName::setIfSaved(defaults, setting.storedName(defaults), value);
}

// Removes only the copy under the name resolved now; a per-account key keeps its values for other
// accounts. Later reads give the declared default.
void removeSetting(UserDefaults& defaults, const StoredSettingName& setting)
{
    UserDefaultsByName::remove(defaults, setting.storedName(defaults));
}

void removeSetting(const StoredSettingName& setting)
{
    removeSetting(standardDefaults(), setting);
}

std::optional<QVariant> storedValue(const UserDefaults& defaults, const StoredSettingName& setting)
{
    // Presence is asked for separately, so none means that the key is absent and the value itself
    // is passed on without conversion.
    if (!defaults.contains(setting.storedName(defaults)))
        return std::nullopt;
    return defaults.object(setting.storedName(defaults));
}

// Resolves the name again, so for a per-account key the same account must be current as when
// storedValue was called. Otherwise the value goes to the other account's key; a setting made by
// inScope avoids that.
void restoreStoredValue(UserDefaults& defaults, const StoredSettingName& setting, const std::optional<QVariant>& stored)
{
    if (stored)
        UserDefaultsByName::set(defaults, setting.storedName(defaults), *stored);
    else
        UserDefaultsByName::remove(defaults, setting.storedName(defaults));
}

QMetaObject::Connection onAnySettingChanged(
    UserDefaults& defaults, const QObject* context, std::function<void()> handler, Qt::ConnectionType type)
{
    // Drops the changed key's name, so the handler runs for any change and must read what it
    // needs. The context must not be null: Qt ties the connection to its lifetime and uses its
    // thread to deliver queued calls.
    return QObject::connect(
        &defaults, &UserDefaults::changed, context, [handler = std::move(handler)](const QString&) { handler(); },
        type);
}

QMetaObject::Connection onAccountSwitched(
    UserDefaults& defaults, const QObject* context, std::function<void()> handler, Qt::ConnectionType type)
{
    // Without a context the handler runs directly in the thread that emits the signal and type is
    // not used. The connection then lasts until the store is destroyed or the caller disconnects
    // the returned handle.
    if (!context)
        return QObject::connect(&defaults, &UserDefaults::accountSwitched, std::move(handler));
    return QObject::connect(&defaults, &UserDefaults::accountSwitched, context, std::move(handler), type);
}

QMetaObject::Connection onAccountSwitched(
    const QObject* context, std::function<void()> handler, Qt::ConnectionType type)
{
    return onAccountSwitched(standardDefaults(), context, std::move(handler), type);
}
