#include "textproc/CurrentAccount.h"

#include "core/SettingsKeys.h"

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

void updateAutoDictionaryTerms(const std::function<QStringList(const QStringList&)>& change)
{
    // One scope for the whole change, even if the account switches meanwhile.
    DictionaryTerms::updateAutoDictionaryTerms(UserDefaults::standard(), currentAccountScope(), change);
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
    context.historyEnabled = readSetting(SettingsKeys::historyEnabled);
    context.localDataStorageEnabled = localDataStorageEnabled();
    context.userTerms = dictionaryTerms();
    context.teamTerms = teamTerms;
    context.packTerms = packTerms;
    context.isCommonWord = [](const QString& word) { return isCommonWord(word); };
    context.recognitionTargets = std::move(recognitionTargets);
    context.now = QDateTime::currentDateTimeUtc();
    return context;
}

LearnedCorrections::LearnContext learnContext()
{
    LearnedCorrections::LearnContext context;
    context.isCommonWord = [](const QString& word) { return isCommonWord(word); };
    context.dropAutoDictionaryForm = [](const QString& phrase) {
        bool dropped = false;
        updateAutoDictionaryTerms([&](const QStringList& terms) {
            QStringList rest;
            for (const QString& term : terms) {
                if (LearnedCorrections::keyPhrase(term) != phrase)
                    rest.append(term);
            }
            dropped = rest.size() != terms.size();
            return rest;
        });
        return dropped;
    };
    return context;
}

} // namespace CurrentAccount
