#pragma once

#include "core/StyleTone.h"

#include <QString>

#include <optional>

class DictationLanguageCheck;

// Every text of the cleanup prompt, and the small files through which a user can replace parts of it.
// Each prompt carries "{TEXT}" where the raw transcript goes. A user file that cannot be read as UTF-8
// is never overwritten: it is logged and the built-in text is used.

[[nodiscard]] QString builtInCleanupPrompt();
// prompt.txt of the per-account folder, created from the built-in base prompt when missing or blank.
[[nodiscard]] QString loadCleanupPrompt();
[[nodiscard]] QString loadCleanupPrompt(const QString& folder);
[[nodiscard]] QString candidateCleanupPrompt();

// context is the raw value of the target application's context ("standard", "message", "code", "terminal").
[[nodiscard]] QString builtInContextRules(const QString& context);
[[nodiscard]] QString contextRules(const QString& context);
[[nodiscard]] QString contextRules(const QString& context, const QString& folder);
[[nodiscard]] QString contextRulesFileURL(const QString& context);

[[nodiscard]] QString builtInStyleRules(StyleCategory category);
// style-<category>.txt in folder; never empty.
[[nodiscard]] QString styleRules(StyleCategory category, const QString& folder);
// A line feed and the style rule, then a line feed and the tone's rule (the imported one from the given pack);
// empty without a category.
[[nodiscard]] QString stylePromptRules(
    const std::optional<StyleCategory>& category, const QString& folder, const StylePackView& pack);

// The instruction for a dictation language outside Italian and English; empty for other codes.
[[nodiscard]] QString languageInstruction(const QString& code);

// What the prompt asks of other subsystems: the installed style pack (the imported tone's rules) and the
// language check (an "auto" dictation in English gets the English pieces).
struct CleanupPromptReaders {
    const StylePackView& stylePack;
    const DictationLanguageCheck& languageCheck;
};

// The normal prompt, built by level ("light", "medium", "high"; others mean medium), dictation language,
// context rules, style category and tone; text decides English or Italian pieces when the language is "auto".
[[nodiscard]] QString cleanupLevelRules(const QString& level, const QString& context,
    const std::optional<StyleCategory>& category, const QString& folder, const std::optional<QString>& text,
    const CleanupPromptReaders& readers);
// The same with the context rules folder given (tests).
[[nodiscard]] QString cleanupLevelRules(const QString& level, const QString& context,
    const std::optional<StyleCategory>& category, const QString& folder, const std::optional<QString>& text,
    const QString& rulesFolder, const CleanupPromptReaders& readers);
