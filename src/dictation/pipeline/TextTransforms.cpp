/*
 * Builds the bundle of text transforms that works on real data by giving each slot a lambda that
 * forwards to the matching text function. The lambdas capture nothing, so stored data such as
 * snippets, learned rules and term sets is fetched when a slot is called, not when the bundle is
 * built. The steps in TranscriptTransforms feed one slot's result to the next, and slotInventory
 * lists the slots by name.
 */
#include "dictation/pipeline/TextTransforms.h"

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

TextTransforms TextTransforms::production()
{
    TextTransforms s;
    s.dedupRepeatedWords = [](const QString& text) { return TextCorrector::dropRepeats(text); };
    s.voiceCommands = [](const QString& text, const QString& language) { return VoiceCommands::apply(text, language); };
    // The leading :: reaches the free function; without it the name would find this class's own
    // member. layoutEmail and adjustCaseToCaret below need it for the same reason.
    s.resolveHomophones = [](const QString& text) { return ::resolveHomophones(text); };
    s.loadSnippets = [] { return loadSnippetsFile(); };
    s.containsSnippetTrigger = [](const QString& text, const QMap<QString, QString>& snippets) {
        return SnippetExpander::containsTrigger(text, snippets);
    };
    // Each pass works on the previous one's output, so learned corrections see text whose terms
    // are already corrected, and the comma rule sees the final wording.
    s.finalCorrections = [](const QString& text, AppContext context) {
        QString out = TextCorrector::replacePhrases(text, asrCorrections());
        out = TermCorrections::correctTerms(out, context);
        out = LearnedCorrections::apply(out, TermCorrections::activeLearnedRules(), true, true);
        return ProgressiveTyper::dropSelfCorrectionComma(out);
    };
    s.adaptToContext = [](const QString& text, AppContext context) { return AppContext::adapt(text, context); };
    // The caller passes the time in, so the result doesn't depend on a clock read here.
    s.expandSnippets = [](const QString& text, const QMap<QString, QString>& snippets, const QDateTime& now) {
        return SnippetExpander::expand(text, snippets, now);
    };
    s.layoutEmail = [](const QString& text) { return ::layoutEmail(text); };
    s.formatTone = [](const QString& text, StyleCategory category) {
        return StyleFormatting::formatWithStoredTone(text, category);
    };
    s.adjustCaseToCaret = [](const QString& text, const QString& before) {
        return ::adjustCaseToCaret(text, before, DictationTermSets::current().all());
    };
    return s;
}

SlotInventory TextTransforms::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [dedupRepeatedWords, voiceCommands, resolveHomophones, loadSnippets, containsSnippetTrigger,
        finalCorrections, adaptToContext, expandSnippets, layoutEmail, formatTone, adjustCaseToCaret]
        = *this;
    // The binding above goes by position, so its names must follow the members' declaration order,
    // or a slot would be listed under another's name.
    return SlotInventory("TextTransforms")
        .slot("dedupRepeatedWords", dedupRepeatedWords)
        .slot("voiceCommands", voiceCommands)
        .slot("resolveHomophones", resolveHomophones)
        .slot("loadSnippets", loadSnippets)
        .slot("containsSnippetTrigger", containsSnippetTrigger)
        .slot("finalCorrections", finalCorrections)
        .slot("adaptToContext", adaptToContext)
        .slot("expandSnippets", expandSnippets)
        .slot("layoutEmail", layoutEmail)
        .slot("formatTone", formatTone)
        .slot("adjustCaseToCaret", adjustCaseToCaret);
}
