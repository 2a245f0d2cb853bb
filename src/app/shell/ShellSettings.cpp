#include "app/shell/ShellSettings.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

bool ShellSettings::defaultsBool(const QString& key, bool fallback)
{
    auto& defaults = UserDefaults::standard();
    return defaults.contains(key) ? defaults.boolValue(key) : fallback;
}

bool ShellSettings::dictationEnabled() { return defaultsBool(QStringLiteral("dictationEnabled"), true); }

void ShellSettings::setDictationEnabled(bool enabled)
{
    UserDefaults::standard().set(QStringLiteral("dictationEnabled"), enabled);
    NotificationCenter::shared().post(QStringLiteral("qzDictationEnabledChanged"));
}

const QStringList& ShellSettings::supportedLanguageCodes()
{
    static const QStringList codes = {
        QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("zh"), QStringLiteral("hi"),
        QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("bn"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ur"), QStringLiteral("de"),
    };
    return codes;
}

QString ShellSettings::dictationLanguage()
{
    const QString value = UserDefaults::standard().stringValue(QStringLiteral("language")).value_or(QString());
    if (value == QStringLiteral("auto") || value == QStringLiteral("misto") || supportedLanguageCodes().contains(value))
        return value;
    return QStringLiteral("it");
}

void ShellSettings::setDictationLanguageChosen(const QString& code)
{
    UserDefaults::standard().set(QStringLiteral("language"), code);
    UserDefaults::standard().set(QStringLiteral("languageChosenByUser"), true);
}

QString ShellSettings::appLanguage()
{
    const QString value = UserDefaults::standard().stringValue(QStringLiteral("appLanguage")).value_or(QString());
    return supportedLanguageCodes().contains(value) ? value : QStringLiteral("it");
}

namespace {
QString onboardedKey()
{
    const QString email = UserDefaults::standard().stringValue(QStringLiteral("authEmail")).value_or(QString()).trimmed().toLower();
    return email.isEmpty() ? QString() : QStringLiteral("userOnboarded.") + email;
}
} // namespace

void ShellSettings::markUserOnboarded()
{
    const QString key = onboardedKey();
    if (!key.isEmpty())
        UserDefaults::standard().set(key, true);
}

bool ShellSettings::isUserOnboarded()
{
    const QString key = onboardedKey();
    return !key.isEmpty() && UserDefaults::standard().boolValue(key);
}

QString ShellSettings::translate(const QString& italian, const QString& english)
{
    return appLanguage() == QStringLiteral("it") ? italian : english;
}

QUrl ShellSettings::helpCenterUrl()
{
    // Stop-gap: the web site's base comes from the service endpoints once they land.
    return QUrl(QStringLiteral("https://quenvale.app/aiuto"));
}
