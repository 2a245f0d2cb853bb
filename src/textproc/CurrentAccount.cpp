#include "textproc/CurrentAccount.h"

#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "textproc/DictionaryTerms.h"
#include "textproc/LanguageCheck.h"
#include "textproc/SpellGuard.h"

#include <QDir>

#include <mutex>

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

namespace {
std::mutex& autoDictionaryLock()
{
    static std::mutex m;
    return m;
}
} // namespace

void setAutoDictionaryTerms(const QStringList& terms)
{
    std::lock_guard guard(autoDictionaryLock());
    DictionaryTerms::setAutoDictionaryTerms(UserDefaults::standard(), currentAccountScope(), terms);
}

void updateAutoDictionaryTerms(const std::function<QStringList(const QStringList&)>& change)
{
    std::lock_guard guard(autoDictionaryLock());
    UserDefaults& defaults = UserDefaults::standard();
    // One scope for the whole change, even if the account switches meanwhile.
    const QString scope = currentAccountScope();
    const QStringList before = DictionaryTerms::autoDictionaryTerms(defaults, scope);
    const QStringList after = change(before);
    if (after != before)
        DictionaryTerms::setAutoDictionaryTerms(defaults, scope, after);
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
