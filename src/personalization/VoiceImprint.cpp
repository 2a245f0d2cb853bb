/*
 * Collects an account's writing setup into a plain value and turns that value into JSON.
 * Collecting reads settings, style rules and snippets once, so the later export reflects that
 * moment even if the settings change meanwhile.
 */
#include "personalization/VoiceImprint.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/Settings.h"
#include "core/SnippetsFile.h"
#include "core/StyleTone.h"
#include "platform/JsonWriter.h"
#include "platform/UserDefaults.h"
#include "textproc/CurrentAccount.h"

#include <QJsonArray>
#include <QJsonObject>

VoiceImprint VoiceImprint::current(const UserDefaults& defaults, const QDateTime& now)
{
    VoiceImprint imprint;
    const QString folder = userDataDirectory(defaults);
    // The folder is made before the loop reads style rules from it, which matters for an account
    // that has none yet.
    ensureDirectory(folder);
    for (const StyleCategory category : allStyleCategories)
        imprint.styleRules.insert(rawValue(category), ::styleRules(category, folder));
    imprint.exportedAt = now;
    // An empty address leaves the field unset, so the export has no "account" key instead of an
    // empty one.
    if (const QString email = readSetting(defaults, SettingsKeys::authEmail); !email.isEmpty())
        imprint.account = email;
    imprint.language = dictationLanguage(defaults);
    imprint.cleanupLevel = readSetting(defaults, SettingsKeys::cleanupLevel);
    imprint.dictionary = dictionaryTerms(defaults);
    imprint.autoDictionary = CurrentAccount::autoDictionaryTerms();
    imprint.snippets = loadSnippetsFile();
    return imprint;
}

QByteArray VoiceImprint::jsonData() const
{
    QJsonObject rules;
    for (auto it = styleRules.begin(); it != styleRules.end(); ++it)
        rules.insert(it.key(), it.value());
    QJsonObject snippetObject;
    for (auto it = snippets.begin(); it != snippets.end(); ++it)
        snippetObject.insert(it.key(), it.value());
    // The Z in the date pattern is literal text, so the time must be converted to UTC first: 14:30
    // at +02:00 is written as 12:30:00Z.
    QJsonObject object {
        { QStringLiteral("version"), version },
        { QStringLiteral("exportedAt"), exportedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) },
        { QStringLiteral("language"), language },
        { QStringLiteral("cleanupLevel"), cleanupLevel },
        { QStringLiteral("styleRules"), rules },
        { QStringLiteral("dictionary"), QJsonArray::fromStringList(dictionary) },
        { QStringLiteral("autoDictionary"), QJsonArray::fromStringList(autoDictionary) },
        { QStringLiteral("snippets"), snippetObject },
    };
    if (account)
        object.insert(QStringLiteral("account"), *account);
    return writeJson(object);
}
