#include "app/shell/ShellSettings.h"

#include "core/SettingsKeys.h"

#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

bool ShellSettings::dictationEnabled()
{
    return readSetting(SettingsKeys::dictationEnabled);
}

void ShellSettings::setDictationEnabled(bool enabled)
{
    ::setDictationEnabled(enabled);
}

QStringList ShellSettings::supportedLanguageCodes()
{
    return ::supportedLanguageCodes();
}

QString ShellSettings::dictationLanguage()
{
    return ::dictationLanguage();
}

void ShellSettings::setDictationLanguageChosen(const QString& code)
{
    writeSetting(SettingsKeys::language, code);
    writeSetting(SettingsKeys::languageChosenByUser, true);
}

QString ShellSettings::appLanguage()
{
    return ::appLanguage();
}

void ShellSettings::markUserOnboarded()
{
    ::markUserOnboarded(UserDefaults::standard());
}

bool ShellSettings::isUserOnboarded()
{
    return ::isUserOnboarded(UserDefaults::standard());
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
    url.setPath(base.path().endsWith(QLatin1Char('/')) ? base.path() + QStringLiteral("aiuto")
                                                       : base.path() + QStringLiteral("/aiuto"));
    return url;
}

bool ShellSettings::restingHintWelcomeShown()
{
    return ::restingHintWelcomeShown();
}

void ShellSettings::markRestingHintWelcomeShown()
{
    ::markRestingHintWelcomeShown();
}

bool ShellSettings::hasStoredAuthEmail()
{
    return ::hasStoredAuthEmail();
}
