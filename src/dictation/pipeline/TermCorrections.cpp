/*
 * Gathers the account's term sets on each call and passes them to the choice of learned rules or
 * to the text corrector. Nothing is stored here between calls, and both functions take the
 * account's data through the defaults they are given.
 */
#include "dictation/pipeline/TermCorrections.h"

#include "core/AppFolders.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/RawTranscriptFilters.h"
#include "textproc/CurrentAccount.h"
#include "textproc/TextCorrector.h"

namespace TermCorrections {

LearnedCorrections::Rules activeLearnedRules(const UserDefaults& defaults)
{
    return LearnedCorrections::activeRules(DictationTermSets::current(defaults).learnedCorrectionsContext(defaults),
        [&defaults](const QString& word) { return CurrentAccount::isCommonWord(defaults, word); },
        [] { return QStringList(asrCorrections().values()); });
}

QString correctTerms(const UserDefaults& defaults, const QString& text, AppContext context)
{
    const DictationTermSets terms = DictationTermSets::current(defaults);
    // Code and terminal share the stricter mode; every other context passes false.
    const bool code = context == AppContext::code || context == AppContext::terminal;
    const auto known = [&defaults](const QString& word) { return RawTranscriptFilters::isKnownWord(defaults, word); };
    return TextCorrector::correct(text, terms.all(), terms.autoLowercased(), known, code, 0.34);
}

} // namespace TermCorrections
