#pragma once

#include "core/AppContext.h"
#include "dictation/TypingCorrections.h"
#include "textproc/LearnedCorrections.h"

// The streamed typing's corrections from the account's dictionary and learned rules, read when one dictation's
// typing starts, in the dictation's context (code and terminals correct terms more strictly).
class AccountTypingCorrections final : public TypingCorrections {
public:
    explicit AccountTypingCorrections(AppContext context);

    [[nodiscard]] QString correctTerms(const QString& text) const override;
    [[nodiscard]] QString correctSentence(const QString& text, bool wholeText) const override;

private:
    AppContext m_context;
    LearnedCorrections::Rules m_learned;
};
