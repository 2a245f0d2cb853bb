#pragma once

#include "dictation/pipeline/DictationTarget.h"

#include <memory>

class Injector;

// The target's context read from the desktop: the text before the caret (through the injector's accessibility), the
// application's writing style; the placeholder space is taken back through the injector. No voice-to-agent plan:
// the shell's target adds it.
class DesktopDictationTarget : public DictationTarget {
public:
    explicit DesktopDictationTarget(std::shared_ptr<Injector> injector);
    [[nodiscard]] std::optional<QString> textBeforeCaret() const override;
    [[nodiscard]] StyleCategory styleCategory(const std::optional<QString>& target) const override;
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override;
    void typePlaceholderSpace(bool caretFallback) override;
    void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) override;

    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }

private:
    std::shared_ptr<Injector> m_injector;
};
