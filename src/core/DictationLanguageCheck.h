#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// The guess of a dictated text's language, which decides the English or Italian cleanup prompt of an "auto"
// dictation. The text transforms have the real one.
class DictationLanguageCheck {
public:
    virtual ~DictationLanguageCheck() = default;
    // The language code of the text, none when no guess is good enough.
    [[nodiscard]] virtual std::optional<QString> languageOf(const QString& text) const = 0;
};

// No check: every "auto" dictation counts as not English (said once in the log).
class NullDictationLanguageCheck final : public DictationLanguageCheck, public NullRole {
public:
    [[nodiscard]] std::optional<QString> languageOf(const QString& text) const override;
};
