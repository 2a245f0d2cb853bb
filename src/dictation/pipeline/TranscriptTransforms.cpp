#include "dictation/pipeline/TranscriptTransforms.h"

#include "dictation/pipeline/TextTransforms.h"

#include <algorithm>

namespace TranscriptTransforms {

namespace {

bool always(const StreamingConditions&)
{
    return true;
}

// Where the text goes: typed by synthetic keys, piece by piece, into the target itself.
bool deliveryAllowsStreaming(const StreamingConditions& c)
{
    // Instant typing has nothing to gain from pieces; a voice-to-agent dictation goes to the agent first.
    return c.accessibilityTrusted && c.streamingInjection && c.typingSpeed.has_value()
        && *c.typingSpeed != QLatin1String("instant") && !c.agentPlan;
}

const Step kRoadSteps[] = {
    { Stage::recognised, QStringLiteral("dedup ripetizioni"), "drops the words the recogniser repeated", always,
        nullptr,
        [](const TextTransforms& s, const QString& text, const StepInput&) { return s.dedupRepeatedWords(text); } },
    { Stage::spoken, QStringLiteral("comandi vocali/omofoni"),
        "spoken self-corrections, symbols and digits, then the sound-alike words", always, nullptr,
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.resolveHomophones(s.voiceCommands(text, in.language));
        } },
    // Nothing to stream without a cleanup; the all-lowercase tone rewrites sentence starts the typing has passed.
    { Stage::cleanup, QStringLiteral("pulizia"), "the language model's cleanup in the tone of the target's category",
        [](const StreamingConditions& c) { return c.needsCleanup && !c.personalExcited; } },
    // The streamed typing gives each sentence the same corrections and the context's layout.
    { Stage::cleaned, kCorrectionsStep,
        "known recognition fixes, the account's terms and learned corrections, the self-correction comma", always,
        nullptr,
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.finalCorrections(text, in.context);
        } },
    { Stage::cleaned, QStringLiteral("contesto"), "the layout the target's context wants (a terminal, a message)",
        always, nullptr,
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.adaptToContext(text, in.context);
        } },
    // A trigger expands to text the typing would have to take back.
    { Stage::cleaned, kSnippetsStep, "the account's snippets, expanded where their trigger was said",
        [](const StreamingConditions& c) { return !c.snippetTrigger; }, nullptr,
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.expandSnippets(text, in.snippets, in.now);
        } },
    // The layout needs the whole text: greeting, paragraphs and closing.
    { Stage::cleaned, kEmailStep, "the e-mail layout, then the tone's formatting",
        [](const StreamingConditions& c) { return !c.emailLayout; },
        [](const StepInput& in) { return in.emailLayout; },
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.formatTone(s.layoutEmail(text), in.category);
        } },
    // The streamed typing keeps the cleanup's case.
    { Stage::caret, QStringLiteral("capitalizzazione AX"), "the first letter's case to follow the text before the caret",
        always, [](const StepInput& in) { return in.textBeforeCaret.has_value(); },
        [](const TextTransforms& s, const QString& text, const StepInput& in) {
            return s.adjustCaseToCaret(text, *in.textBeforeCaret);
        } },
};

} // namespace

std::span<const Step> roadSteps()
{
    return kRoadSteps;
}

QString run(Stage stage, const TextTransforms& services, const QString& text, const StepInput& input,
    const StepLog& log, std::span<const Step> steps)
{
    QString out = text;
    for (const Step& step : steps) {
        if (step.stage != stage || !step.apply || (step.applies && !step.applies(input)))
            continue;
        QString after = step.apply(services, out, input);
        if (log)
            log(step.name, out, after);
        out = std::move(after);
    }
    return out;
}

bool streams(const StreamingConditions& conditions, std::span<const Step> steps)
{
    return deliveryAllowsStreaming(conditions)
        && std::all_of(steps.begin(), steps.end(), [&](const Step& step) { return step.allowsStreaming(conditions); });
}

bool streams(StreamingConditions conditions, const std::function<bool()>& needsCleanup, std::span<const Step> steps)
{
    conditions.needsCleanup = true;
    if (!streams(conditions, steps))
        return false;
    conditions.needsCleanup = needsCleanup();
    return streams(conditions, steps);
}

} // namespace TranscriptTransforms
