#pragma once

#include "core/SettingsKeys.h"
#include "platform/StoredToken.h"

class UserDefaults;

// A token kept in one text setting of the given settings store.
class SettingStoredToken final : public StoredToken {
public:
    SettingStoredToken(UserDefaults& defaults, const TextSetting& setting)
        : m_defaults(defaults)
        , m_setting(setting)
    {
    }
    [[nodiscard]] QString read() const override;
    void write(const QString& token) override;

private:
    UserDefaults& m_defaults;
    const TextSetting& m_setting;
};
