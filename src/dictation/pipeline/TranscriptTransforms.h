#pragma once

#include "core/AppContext.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class TextTransforms;

// The text transforms of one transcript, as one ordered list of steps the dictation road and the re-run of a
// stored dictation both walk, and the one gate that decides whether the cleanup is typed while it streams.
namespace TranscriptTransforms {

// What the streaming gate reads: where the text goes, and what the steps ask of this dictation.
struct StreamingConditions {
    bool accessibilityTrusted = false;
    bool streamingInjection = true;
    std::optional<QString> typingSpeed;
    bool emailLayout = false;
    bool snippetTrigger = false;
    bool personalExcited = false;
    bool agentPlan = false;
    bool needsCleanup = false;
};

// Where on the road a step runs; the road checks the text between stages (nothing heard, too long).
enum class Stage {
    recognised, // the recogniser's words
    spoken, // what was said as commands and sound-alikes
    cleanup, // the language model's cleanup: the engine's, run blocking or streamed by the pipeline
    cleaned, // the cleaned text, before the delivery
    caret, // the case where the text meets the one before the caret
};

// What a step works with besides the text.
struct StepInput {
    QString language;
    AppContext context;
    StyleCategory category = StyleCategory::other;
    QMap<QString, QString> snippets;
    QDateTime now;
    bool emailLayout = false;
    std::optional<QString> textBeforeCaret;
};

struct Step {
    Stage stage;
    // As the log names it.
    QString name;
    // What it does, for the reader of the list.
    const char* does;
    // Whether the cleanup may be typed as it streams, as far as this step goes: the streamed typing does the
    // step's part itself or can go without it. A step that needs the whole text says no whenever it will apply.
    bool (*allowsStreaming)(const StreamingConditions& conditions);
    // Whether it applies to this dictation; none: always.
    bool (*applies)(const StepInput& input) = nullptr;
    // The transform; none for the cleanup, which is the engine's.
    QString (*apply)(const TextTransforms& services, const QString& text, const StepInput& input) = nullptr;
};

// The dictation road's steps, in the order it applies them.
[[nodiscard]] std::span<const Step> roadSteps();

// Called after each step with its name, the text before and the text after.
using StepLog = std::function<void(const QString& name, const QString& before, const QString& after)>;

// Runs the steps of one stage in order.
[[nodiscard]] QString run(Stage stage, const TextTransforms& services, const QString& text, const StepInput& input,
    const StepLog& log = {}, std::span<const Step> steps = roadSteps());

// The streaming gate: where the text goes allows it and so does every step.
[[nodiscard]] bool streams(const StreamingConditions& conditions, std::span<const Step> steps = roadSteps());
// The same, with needsCleanup (perhaps the costliest answer) asked only when the rest allows streaming.
[[nodiscard]] bool streams(StreamingConditions conditions, const std::function<bool()>& needsCleanup,
    std::span<const Step> steps = roadSteps());

inline const QString kCorrectionsStep = QStringLiteral("dizionario applicato");
inline const QString kSnippetsStep = QStringLiteral("snippet espanso");
inline const QString kEmailStep = QStringLiteral("modalità email");

} // namespace TranscriptTransforms
