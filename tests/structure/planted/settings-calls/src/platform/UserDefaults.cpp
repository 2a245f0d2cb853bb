/*
 * Keeps settings in a map in memory; a write stores the value first, then calls changed() even if
 * the value is the same.
 */
#include "platform/UserDefaults.h"

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

bool UserDefaults::boolValue(const QString& key) const
{
    // A missing key gives an invalid QVariant, which reads as false.
    return m_values.value(key).toBool();
}

QString UserDefaults::stringValue(const QString& key) const
{
    return m_values.value(key).toString();
}

void UserDefaults::changed(const QString&)
{
}

bool UserDefaults::set(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
    changed(key);
    return true;
}
