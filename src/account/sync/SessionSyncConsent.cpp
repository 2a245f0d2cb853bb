#include "account/sync/SessionSyncConsent.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

namespace {
const QString kEnabled = SettingsKeys::sessionSyncEnabled.name();
const QString kConsent = SettingsKeys::syncConsentGiven.name();
const QString kConsentDate = SettingsKeys::syncConsentDate.name();
} // namespace

bool isSessionSyncEnabled(const UserDefaults& defaults)
{
    return defaults.boolValue(perAccountKey(kEnabled, defaults));
}

void setSessionSyncEnabled(bool enabled, UserDefaults& defaults)
{
    writeSetting(defaults, forCurrentAccount(SettingsKeys::sessionSyncEnabled, defaults), enabled);
}

bool isSyncConsentGiven(const UserDefaults& defaults)
{
    return defaults.boolValue(perAccountKey(kConsent, defaults));
}

void setSyncConsentGiven(bool given, UserDefaults& defaults)
{
    writeSetting(defaults, forCurrentAccount(SettingsKeys::syncConsentGiven, defaults), given);
}

std::optional<QDateTime> storedSyncConsentDate(const UserDefaults& defaults)
{
    return defaults.date(perAccountKey(kConsentDate, defaults));
}

void setSyncConsentDate(const std::optional<QDateTime>& date, UserDefaults& defaults)
{
    const auto key = forCurrentAccount(SettingsKeys::syncConsentDate, defaults);
    if (date)
        writeSetting(defaults, key, *date);
    else
        removeSetting(defaults, key);
}

void grantSyncConsent(const QDateTime& date, UserDefaults& defaults)
{
    setSyncConsentGiven(true, defaults);
    if (!storedSyncConsentDate(defaults))
        setSyncConsentDate(date, defaults);
}
