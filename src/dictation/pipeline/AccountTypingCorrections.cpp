/*
 * Corrects streamed text in one dictation's context. The learned rules are fetched once at
 * construction, whereas the store is passed along at each term correction.
 */
#include "dictation/pipeline/AccountTypingCorrections.h"

#include "core/AppFolders.h"
#include "dictation/pipeline/TermCorrections.h"
#include "textproc/TextCorrector.h"

AccountTypingCorrections::AccountTypingCorrections(const UserDefaults& defaults, AppContext context)
    : m_defaults(defaults)
    , m_context(context)
    , m_learned(TermCorrections::activeLearnedRules(defaults))
{
}

QString AccountTypingCorrections::correctTerms(const QString& text) const
{
    return TermCorrections::correctTerms(m_defaults, text, m_context);
}

QString AccountTypingCorrections::correctSentence(const QString& text, bool wholeText) const
{
    // Each step works on the previous one's result: fixed phrases first, then terms, then learned
    // rules.
    const QString known = TextCorrector::replacePhrases(text, asrCorrections());
    return LearnedCorrections::apply(correctTerms(known), m_learned, true, wholeText);
}
