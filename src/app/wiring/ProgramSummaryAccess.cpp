/*
 * Reads the settings or the stored token at each call and keeps no copy here.
 */
#include "app/wiring/ProgramSummaryAccess.h"

#include "core/SettingsKeys.h"

#include "account/AuthTokenStore.h"
#include "core/Settings.h"

ProgramSummaryAccess::ProgramSummaryAccess(const UserDefaults& defaults)
    : m_defaults(defaults)
{
}

bool ProgramSummaryAccess::cloudCleanupOn() const
{
    return readSetting(m_defaults, SettingsKeys::cleanupCloud);
}

std::optional<QString> ProgramSummaryAccess::token() const
{
    return authToken();
}

QString ProgramSummaryAccess::dictationLanguage() const
{
    // The :: is needed: the bare name would find this method, which takes no argument.
    return ::dictationLanguage(m_defaults);
}
