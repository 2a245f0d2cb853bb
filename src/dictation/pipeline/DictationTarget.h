#pragma once

#include "core/SlotInventory.h"
#include "core/StyleTone.h"

#include <QString>

#include <optional>

// What a dictation reads of the application it is for when the key is released, and the space that hides the
// focused field's placeholder while it records, typed at the start and taken back before the text or when nothing
// comes.
class DictationTarget {
public:
    virtual ~DictationTarget() = default;
    [[nodiscard]] virtual std::optional<QString> textBeforeCaret() const = 0;
    [[nodiscard]] virtual StyleCategory styleCategory(const std::optional<QString>& target) const = 0;
    // The agent session a voice-to-agent dictation for this target goes to; none: an ordinary dictation.
    [[nodiscard]] virtual std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) = 0;
    // Into the application in front as the recording starts; caretFallback: the caret indicator found no caret
    // (no space then: the user would see it typed with nothing showing where).
    virtual void typePlaceholderSpace(bool caretFallback) = 0;
    virtual void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) = 0;
};

// Nothing known of the target: no text before the caret, the other style, no agent session.
class NullDictationTarget final : public DictationTarget, public NullRole {
public:
    [[nodiscard]] std::optional<QString> textBeforeCaret() const override { return std::nullopt; }
    [[nodiscard]] StyleCategory styleCategory(const std::optional<QString>&) const override
    {
        return StyleCategory::other;
    }
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>&) override
    {
        return std::nullopt;
    }
    void typePlaceholderSpace(bool) override { }
    void removePlaceholderSpace(const std::optional<QString>&, const QString&) override { }
};
