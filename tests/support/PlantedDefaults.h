#pragma once

#include "platform/UserDefaultsByName.h"

// Tests only: puts a raw value under any name, whatever its declared type (an older stored form, a
// damaged value, a key made by hand), or takes one away. The program itself writes only through
// declared keys (core/SettingsKeys.h).
inline bool plantStoredValue(UserDefaults& defaults, const QString& key, const QVariant& value)
{
    return UserDefaultsByName::set(defaults, key, value);
}

inline void removeStoredValue(UserDefaults& defaults, const QString& key)
{
    UserDefaultsByName::remove(defaults, key);
}
