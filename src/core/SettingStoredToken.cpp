#include "core/SettingStoredToken.h"

QString SettingStoredToken::read() const
{
    return readSetting(m_setting);
}

void SettingStoredToken::write(const QString& token)
{
    writeSetting(m_setting, token);
}
