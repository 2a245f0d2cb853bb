#include "textproc/CurrentAccount.h"

#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "textproc/DictionaryTerms.h"
#include "textproc/LanguageCheck.h"
#include "textproc/SpellGuard.h"

#include <QDir>

namespace CurrentAccount {

void connectLanguageCheck()
{
    setDictationLanguageCheck([](const QString& text) { return detectTextLanguage(text).languageCode; });
}

bool isCommonWord(const QString& word)
{
    return SpellGuard::shared().isCommonWord(word, dictationLanguage(), primaryDictationLanguage());
}

QString learnedCorrectionsFile()
{
    return QDir(userDataDirectory()).filePath(QStringLiteral("learned-corrections.json"));
}

QStringList autoDictionaryTerms()
{
    return DictionaryTerms::autoDictionaryTerms(UserDefaults::standard(), currentAccountScope());
}

void setAutoDictionaryTerms(const QStringList& terms)
{
    DictionaryTerms::setAutoDictionaryTerms(UserDefaults::standard(), currentAccountScope(), terms);
}

QStringList emergingTermList()
{
    return DictionaryTerms::emergingTermList(UserDefaults::standard(), currentAccountScope());
}

void setEmergingTermList(const QStringList& terms)
{
    DictionaryTerms::setEmergingTermList(UserDefaults::standard(), currentAccountScope(), terms);
}

LearnedCorrections::Context learnedCorrectionsContext(
    const QStringList& teamTerms, const QStringList& packTerms, std::function<QStringList()> recognitionTargets)
{
    LearnedCorrections::Context context;
    context.file = learnedCorrectionsFile();
    context.historyEnabled = defaultsBool(QStringLiteral("historyEnabled"), true);
    context.localDataStorageEnabled = localDataStorageEnabled();
    context.userTerms = dictionaryTerms();
    context.teamTerms = teamTerms;
    context.packTerms = packTerms;
    context.isCommonWord = [](const QString& word) { return isCommonWord(word); };
    context.recognitionTargets = std::move(recognitionTargets);
    context.now = QDateTime::currentDateTimeUtc();
    return context;
}

} // namespace CurrentAccount
