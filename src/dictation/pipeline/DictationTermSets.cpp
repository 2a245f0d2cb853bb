#include "dictation/pipeline/DictationTermSets.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "personalization/PackStore.h"
#include "personalization/TeamTerms.h"
#include "platform/Text.h"
#include "textproc/CurrentAccount.h"
#include "textproc/DictionaryTerms.h"

DictationTermSets DictationTermSets::current()
{
    DictationTermSets sets;
    sets.user = dictionaryTerms();
    sets.team = storedTeamTerms();
    sets.pack = DictionaryPacks::currentTerms();
    sets.autoTerms = CurrentAccount::autoDictionaryTerms();
    return sets;
}

QStringList DictationTermSets::all() const
{
    return DictionaryTerms::allDictionaryTerms(user, team, pack, autoTerms);
}

QSet<QString> DictationTermSets::autoLowercased() const
{
    QSet<QString> packLowercased;
    for (const QString& term : pack)
        packLowercased.insert(Text::toLower(term));
    return DictionaryTerms::knownTermsLowercased(user, team, packLowercased, autoTerms);
}

LearnedCorrections::Context DictationTermSets::learnedCorrectionsContext() const
{
    LearnedCorrections::Context context = CurrentAccount::learnedCorrectionsContext(team, pack);
    context.userTerms = user;
    return context;
}
