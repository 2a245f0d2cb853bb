#include "dictation/pipeline/TermCorrections.h"

#include "core/AppFolders.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/RawTranscriptFilters.h"
#include "textproc/CurrentAccount.h"
#include "textproc/TextCorrector.h"

namespace TermCorrections {

LearnedCorrections::Rules activeLearnedRules()
{
    return LearnedCorrections::activeRules(DictationTermSets::current().learnedCorrectionsContext(),
        CurrentAccount::isCommonWord, [] { return QStringList(asrCorrections().values()); });
}

QString correctTerms(const QString& text, AppContext context)
{
    const DictationTermSets terms = DictationTermSets::current();
    const bool code = context == AppContext::code || context == AppContext::terminal;
    return TextCorrector::correct(text, terms.all(), terms.autoLowercased(), RawTranscriptFilters::isKnownWord, code, 0.34);
}

} // namespace TermCorrections
