#pragma once
// The layer's writes by name, inline.
#include "platform/UserDefaults.h"

class UserDefaultsByName {
public:
    static bool set(UserDefaults& defaults, const QString& key, const QVariant& value)
    {
        return defaults.set(key, value);
    }
};
