/*
 * Gives the shell one place to read and write its settings. Most functions pass straight through,
 * either to readSetting and writeSetting with a fixed key or to a free function of the same name
 * in the core. No state is kept here, so the store handed in is the only thing two calls share.
 */
#include "app/shell/ShellSettings.h"

#include "core/SettingsKeys.h"

#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

bool ShellSettings::dictationEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::dictationEnabled);
}

void ShellSettings::setDictationEnabled(UserDefaults& defaults, bool enabled)
{
    writeSetting(defaults, SettingsKeys::dictationEnabled, enabled);
}

QStringList ShellSettings::supportedLanguageCodes()
{
    // The leading :: matters in each of these forwards: a bare name would find the class's own
    // member first, and this one would call itself without end.
    return ::supportedLanguageCodes();
}

QString ShellSettings::dictationLanguage(const UserDefaults& defaults)
{
    return ::dictationLanguage(defaults);
}

void ShellSettings::setDictationLanguageChosen(UserDefaults& defaults, const QString& code)
{
    // The code is written before the flag, so whoever reacts to the flag already finds the new
    // language stored.
    writeSetting(defaults, SettingsKeys::language, code);
    writeSetting(defaults, SettingsKeys::languageChosenByUser, true);
}

QString ShellSettings::appLanguage(const UserDefaults& defaults)
{
    return ::appLanguage(defaults);
}

void ShellSettings::markUserOnboarded(UserDefaults& defaults)
{
    ::markUserOnboarded(defaults);
}

bool ShellSettings::isUserOnboarded(const UserDefaults& defaults)
{
    return ::isUserOnboarded(defaults);
}

QString ShellSettings::translate(const QString& italian, const QString& english)
{
    return ::translate(italian, english);
}

QUrl ShellSettings::helpCenterUrl()
{
    const QUrl base = productSiteBaseURL();
    if (!base.isValid() || base.isEmpty())
        return {};
    QUrl url = base;
    // A base path of "/it/" or "/it" gives "/it/aiuto", and an empty one gives "/aiuto".
    url.setPath(base.path().endsWith(QLatin1Char('/')) ? base.path() + QStringLiteral("aiuto")
                                                       : base.path() + QStringLiteral("/aiuto"));
    return url;
}

bool ShellSettings::restingHintWelcomeShown(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::restingHintWelcomeShown);
}

void ShellSettings::markRestingHintWelcomeShown(UserDefaults& defaults)
{
    writeSetting(defaults, SettingsKeys::restingHintWelcomeShown, true);
}

bool ShellSettings::hasStoredAuthEmail(const UserDefaults& defaults)
{
    return ::hasStoredAuthEmail(defaults);
}
