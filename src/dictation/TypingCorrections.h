#pragma once

#include "core/SlotInventory.h"

#include <QString>

// The word corrections the streamed typing gives each sentence, the same the final text gets.
class TypingCorrections {
public:
    virtual ~TypingCorrections() = default;

    // The dictionary's term corrections alone: the remainder at the end gets them before its context's layout.
    [[nodiscard]] virtual QString correctTerms(const QString& text) const = 0;
    // Every correction of one sentence: the known recognition fixes, the terms, the learned rules (wholeText:
    // the sentence is the whole dictation).
    [[nodiscard]] virtual QString correctSentence(const QString& text, bool wholeText) const = 0;
};

// Where no corrections were given: the text is typed as it arrives.
class NullTypingCorrections final : public TypingCorrections, public NullRole {
public:
    [[nodiscard]] QString correctTerms(const QString& text) const override { return text; }
    [[nodiscard]] QString correctSentence(const QString& text, bool) const override { return text; }
};
