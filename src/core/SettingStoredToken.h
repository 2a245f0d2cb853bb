#pragma once

#include "core/SettingsKeys.h"
#include "platform/StoredToken.h"

// A token kept in one text setting of the program's defaults.
class SettingStoredToken final : public StoredToken {
public:
    explicit SettingStoredToken(const TextSetting& setting)
        : m_setting(setting)
    {
    }
    [[nodiscard]] QString read() const override;
    void write(const QString& token) override;

private:
    const TextSetting& m_setting;
};
