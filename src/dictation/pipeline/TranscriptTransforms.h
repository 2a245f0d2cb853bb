#pragma once

#include "core/AppContext.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

struct TextTransforms;

// The text transforms of one transcript in the order the dictation road applies them, in one place, so the
// re-run of a stored dictation cannot drift from it.
namespace TranscriptTransforms {

// Called after each step with its label, the text before and the text after.
using StepLog = std::function<void(const QString& label, const QString& before, const QString& after)>;

// Spoken self-corrections, symbols and digits, then the sound-alike words (after the repeats were dropped).
[[nodiscard]] QString spokenForms(const TextTransforms& services, const QString& text, const QString& language);

struct Finish {
    AppContext context;
    StyleCategory category = StyleCategory::other;
    QMap<QString, QString> snippets;
    QDateTime now;
    bool emailLayout = false;
};
// From the cleaned text: known fixes, terms and learned corrections; the target's context; snippets; the
// e-mail layout with the tone's formatting.
[[nodiscard]] QString finish(
    const TextTransforms& services, const QString& cleaned, const Finish& finish, const StepLog& log = {});

inline const QString kCorrectionsStep = QStringLiteral("dizionario applicato");
inline const QString kSnippetsStep = QStringLiteral("snippet espanso");
inline const QString kEmailStep = QStringLiteral("modalità email");

} // namespace TranscriptTransforms
