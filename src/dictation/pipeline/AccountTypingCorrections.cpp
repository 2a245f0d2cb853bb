#include "dictation/pipeline/AccountTypingCorrections.h"

#include "core/AppFolders.h"
#include "dictation/pipeline/TermCorrections.h"
#include "textproc/TextCorrector.h"

AccountTypingCorrections::AccountTypingCorrections(AppContext context)
    : m_context(context)
    , m_learned(TermCorrections::activeLearnedRules())
{
}

QString AccountTypingCorrections::correctTerms(const QString& text) const
{
    return TermCorrections::correctTerms(text, m_context);
}

QString AccountTypingCorrections::correctSentence(const QString& text, bool wholeText) const
{
    const QString known = TextCorrector::replacePhrases(text, asrCorrections());
    return LearnedCorrections::apply(correctTerms(known), m_learned, true, wholeText);
}
