/*
 * Thin typed access to three stored settings, with the one rule that joins them in
 * grantSyncConsent. The flag and the date are separate keys: changing one through its setter
 * leaves the other as it was.
 */
#include "account/sync/SessionSyncConsent.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

bool isSessionSyncEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::sessionSyncEnabled);
}

void setSessionSyncEnabled(bool enabled, UserDefaults& defaults)
{
    writeSetting(defaults, SettingsKeys::sessionSyncEnabled, enabled);
}

bool isSyncConsentGiven(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::syncConsentGiven);
}

void setSyncConsentGiven(bool given, UserDefaults& defaults)
{
    writeSetting(defaults, SettingsKeys::syncConsentGiven, given);
}

std::optional<QDateTime> storedSyncConsentDate(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::syncConsentDate);
}

void setSyncConsentDate(const std::optional<QDateTime>& date, UserDefaults& defaults)
{
    if (date)
        writeSetting(defaults, SettingsKeys::syncConsentDate, *date);
    else
        removeSetting(defaults, SettingsKeys::syncConsentDate);
}

void grantSyncConsent(const QDateTime& date, UserDefaults& defaults)
{
    setSyncConsentGiven(true, defaults);
    // Consent given on day 1, withdrawn with setSyncConsentGiven(false) and granted again on day 9
    // keeps day 1, because withdrawing does not remove the date.
    if (!storedSyncConsentDate(defaults))
        setSyncConsentDate(date, defaults);
}
