#include "dictation/pipeline/TranscriptTransforms.h"

#include "dictation/pipeline/TextTransforms.h"

namespace TranscriptTransforms {

QString spokenForms(const TextTransforms& services, const QString& text, const QString& language)
{
    return services.resolveHomophones(services.voiceCommands(text, language));
}

QString finish(const TextTransforms& services, const QString& cleaned, const Finish& f, const StepLog& log)
{
    const auto step = [&](const QString& label, const QString& before, const QString& after) {
        if (log)
            log(label, before, after);
        return after;
    };
    QString text = step(kCorrectionsStep, cleaned, services.finalCorrections(cleaned, f.context));
    text = step(QStringLiteral("contesto ") + f.context.rawValue(), text, services.adaptToContext(text, f.context));
    text = step(kSnippetsStep, text, services.expandSnippets(text, f.snippets, f.now));
    if (f.emailLayout)
        text = step(kEmailStep, text, services.formatTone(services.layoutEmail(text), f.category));
    return text;
}

} // namespace TranscriptTransforms
