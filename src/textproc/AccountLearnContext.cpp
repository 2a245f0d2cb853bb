/*
 * Passes the learner's questions on to CurrentAccount with the defaults it was built with.
 */
#include "textproc/AccountLearnContext.h"

#include "textproc/CurrentAccount.h"

bool AccountLearnContext::isCommonWord(const QString& word) const
{
    return CurrentAccount::isCommonWord(m_defaults, word);
}

bool AccountLearnContext::dropAutoDictionaryForm(const QString& keyPhrase) const
{
    bool dropped = false;
    CurrentAccount::updateAutoDictionaryTerms(m_defaults, [&](const QStringList& terms) {
        QStringList rest;
        for (const QString& term : terms) {
            if (LearnedCorrections::keyPhrase(term) != keyPhrase)
                rest.append(term);
        }
        // The change runs before the update returns, so the captured flag is set in time; several
        // matching terms all go.
        dropped = rest.size() != terms.size();
        return rest;
    });
    return dropped;
}
