/*
 * Supplies the pipeline's text steps by handing each to the text code that does it, adding the
 * account's settings or the style pack where the step needs them. The object keeps no text between
 * calls, so the order of the steps is the caller's. Only finalCorrections() chains several steps
 * itself. Snippets are loaded by one call and passed back in to the others, so the trigger test
 * and the expansion can work on the same map.
 */
#include "dictation/pipeline/ProductionTextTransforms.h"

#include "core/AppFolders.h"
#include "core/SnippetsFile.h"
#include "dictation/ProgressiveTyper.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/TermCorrections.h"
#include "personalization/StyleFormatting.h"
#include "textproc/EmailLayout.h"
#include "textproc/HomophoneResolver.h"
#include "textproc/LearnedCorrections.h"
#include "textproc/SnippetExpander.h"
#include "textproc/TextCorrector.h"
#include "textproc/VoiceCommands.h"

// The style pack must not be null, since formatTone() dereferences it unchecked.
ProductionTextTransforms::ProductionTextTransforms(
    const UserDefaults& defaults, std::shared_ptr<const StylePackView> stylePack)
    : m_defaults(defaults)
    , m_stylePack(std::move(stylePack))
{
}

QString ProductionTextTransforms::dedupRepeatedWords(const QString& text) const
{
    return TextCorrector::dropRepeats(text);
}

QString ProductionTextTransforms::voiceCommands(const QString& text, const QString& language) const
{
    return VoiceCommands::apply(text, language);
}

QString ProductionTextTransforms::resolveHomophones(const QString& text) const
{
    // The :: picks the free function of the same name; without it this would call itself.
    return ::resolveHomophones(text);
}

QMap<QString, QString> ProductionTextTransforms::loadSnippets() const
{
    return loadSnippetsFile(m_defaults);
}

bool ProductionTextTransforms::containsSnippetTrigger(const QString& text, const QMap<QString, QString>& snippets) const
{
    return SnippetExpander::containsTrigger(text, snippets);
}

QString ProductionTextTransforms::finalCorrections(const QString& text, AppContext context) const
{
    // Each step works on the result of the one before: fixed phrases, then the account's terms,
    // then the learned rules, and the self-correction comma last. A later step can match what an
    // earlier one wrote, so another order can give another text.
    QString out = TextCorrector::replacePhrases(text, asrCorrections());
    out = TermCorrections::correctTerms(m_defaults, out, context);
    out = LearnedCorrections::apply(out, TermCorrections::activeLearnedRules(m_defaults), true, true);
    return ProgressiveTyper::dropSelfCorrectionComma(out);
}

QString ProductionTextTransforms::adaptToContext(const QString& text, AppContext context) const
{
    return AppContext::adapt(text, context);
}

QString ProductionTextTransforms::expandSnippets(
    const QString& text, const QMap<QString, QString>& snippets, const QDateTime& now) const
{
    // The time comes from the caller, so the expansion does not depend on when this line runs.
    return SnippetExpander::expand(text, snippets, now);
}

QString ProductionTextTransforms::layoutEmail(const QString& text) const
{
    return ::layoutEmail(text);
}

QString ProductionTextTransforms::formatTone(const QString& text, StyleCategory category) const
{
    return StyleFormatting::formatWithStoredTone(text, category, *m_stylePack);
}

QString ProductionTextTransforms::adjustCaseToCaret(const QString& text, const QString& before) const
{
    // The whole term list goes along, not just the user's own terms.
    return ::adjustCaseToCaret(text, before, DictationTermSets::current(m_defaults).all());
}
