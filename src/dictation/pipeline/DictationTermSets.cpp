/*
 * Takes one snapshot of the four term sources in current(), then derives the merged list, the
 * automatic-only set and the learned-corrections context from it, so a later change to the terms
 * needs a new current().
 */
#include "dictation/pipeline/DictationTermSets.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "personalization/PackStore.h"
#include "personalization/TeamTerms.h"
#include "platform/Text.h"
#include "textproc/CurrentAccount.h"
#include "textproc/DictionaryTerms.h"

DictationTermSets DictationTermSets::current(const UserDefaults& defaults)
{
    DictationTermSets sets;
    sets.user = dictionaryTerms(defaults);
    sets.team = storedTeamTerms(defaults);
    sets.pack = DictionaryPacks::currentTerms();
    sets.autoTerms = CurrentAccount::autoDictionaryTerms(defaults);
    return sets;
}

QStringList DictationTermSets::all() const
{
    return DictionaryTerms::allDictionaryTerms(user, team, pack, autoTerms);
}

QSet<QString> DictationTermSets::autoLowercased() const
{
    QSet<QString> packLowercased;
    // Packs are lower-cased here because this source is passed on as a lower-cased set, unlike the
    // user and team lists.
    for (const QString& term : pack)
        packLowercased.insert(Text::toLower(term));
    return DictionaryTerms::knownTermsLowercased(user, team, packLowercased, autoTerms);
}

LearnedCorrections::Context DictationTermSets::learnedCorrectionsContext(const UserDefaults& defaults) const
{
    LearnedCorrections::Context context = CurrentAccount::learnedCorrectionsContext(defaults, team, pack);
    // The call above receives only the team and pack terms, so the user's terms from this snapshot
    // are set afterwards.
    context.userTerms = user;
    return context;
}
