#include "app/wiring/ProgramSummaryAccess.h"

#include "core/SettingsKeys.h"

#include "account/AuthTokenStore.h"
#include "core/Settings.h"

bool ProgramSummaryAccess::cloudCleanupOn() const
{
    return readSetting(SettingsKeys::cleanupCloud);
}

std::optional<QString> ProgramSummaryAccess::token() const
{
    return authToken();
}

QString ProgramSummaryAccess::dictationLanguage() const
{
    return ::dictationLanguage();
}
