#pragma once

#include "platform/UserDefaults.h"

// Writes by a name made at run time, the store's private API. Only the settings layer includes this
// header (core/SettingsKeys.cpp, core/AccountScope.cpp), with the store's own tests and the tests' route
// for planting raw stored values (tests/support/PlantedDefaults.h); every other write goes through a
// declared key (core/SettingsKeys.h).
class UserDefaultsByName final {
public:
    UserDefaultsByName() = delete;

    static bool set(UserDefaults& defaults, const QString& key, const QVariant& value)
    {
        return defaults.set(key, value);
    }
    static bool setIfSaved(UserDefaults& defaults, const QString& key, const QVariant& value)
    {
        return defaults.setIfSaved(key, value);
    }
    static void remove(UserDefaults& defaults, const QString& key) { defaults.remove(key); }
};
