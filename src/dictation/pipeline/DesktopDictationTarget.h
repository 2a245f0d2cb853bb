#pragma once

#include "dictation/pipeline/DictationTarget.h"

// The target's context read from the desktop: the text before the caret, the application's writing style;
// the placeholder space is taken back. No voice-to-agent plan: the shell's target adds it.
class DesktopDictationTarget : public DictationTarget {
public:
    [[nodiscard]] std::optional<QString> textBeforeCaret() const override;
    [[nodiscard]] StyleCategory styleCategory(const std::optional<QString>& target) const override;
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override;
    void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) override;
};
