/*
 * Reads and writes one token through its declared setting, keeping no copy of its own.
 */
#include "core/SettingStoredToken.h"

QString SettingStoredToken::read() const
{
    return readSetting(m_defaults, m_setting);
}

void SettingStoredToken::write(const QString& token)
{
    writeSetting(m_defaults, m_setting, token);
}
