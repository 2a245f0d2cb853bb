/*
 * Supplies the text transforms with values from the settings and the signed-in account, so that
 * they need not read either themselves. Calls that take a defaults store work on it, and the
 * overloads without one pass in the standard store. Writes to the automatic dictionary go through
 * DictionaryTerms, which holds the lock, with the account's scope worked out here.
 */
#include "textproc/CurrentAccount.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "textproc/AccountLearnContext.h"
#include "textproc/DictionaryTerms.h"
#include "textproc/SpellGuard.h"

#include <QDir>

namespace CurrentAccount {

bool isCommonWord(const UserDefaults& defaults, const QString& word)
{
    return SpellGuard::shared().isCommonWord(word, dictationLanguage(defaults), primaryDictationLanguage(defaults));
}

QString learnedCorrectionsFile(const UserDefaults& defaults)
{
    return QDir(userDataDirectory(defaults)).filePath(QStringLiteral("learned-corrections.json"));
}

QStringList autoDictionaryTerms(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::autoDictionary);
}

QString learnedCorrectionsFile()
{
    return learnedCorrectionsFile(standardDefaults());
}

QStringList autoDictionaryTerms()
{
    return autoDictionaryTerms(standardDefaults());
}

// Replaces the whole list. To add or remove a term, use updateAutoDictionaryTerms(), since a list
// read earlier may have changed by now.
void setAutoDictionaryTerms(UserDefaults& defaults, const QStringList& terms)
{
    DictionaryTerms::setAutoDictionaryTerms(defaults, currentAccountScope(defaults), terms);
}

void updateAutoDictionaryTerms(
    UserDefaults& defaults, const std::function<QStringList(const QStringList&)>& change)
{
    // One scope for the whole change, even if the account switches meanwhile.
    DictionaryTerms::updateAutoDictionaryTerms(defaults, currentAccountScope(defaults), change);
}

// A snapshot: settings, terms and the UTC time are taken at this call, so a later change of
// setting or account needs a new context.
LearnedCorrections::Context learnedCorrectionsContext(
    const UserDefaults& defaults, const QStringList& teamTerms, const QStringList& packTerms)
{
    LearnedCorrections::Context context;
    context.file = learnedCorrectionsFile(defaults);
    context.historyEnabled = readSetting(defaults, SettingsKeys::historyEnabled);
    context.localDataStorageEnabled = localDataStorageEnabled(defaults);
    context.userTerms = dictionaryTerms(defaults);
    context.teamTerms = teamTerms;
    context.packTerms = packTerms;
    context.now = QDateTime::currentDateTimeUtc();
    return context;
}

// The shared object keeps a reference to the store, not a copy, so the store must outlive every
// holder of the pointer.
std::shared_ptr<const LearnedCorrections::LearnContext> learnContext(UserDefaults& defaults)
{
    return std::make_shared<AccountLearnContext>(defaults);
}

} // namespace CurrentAccount
