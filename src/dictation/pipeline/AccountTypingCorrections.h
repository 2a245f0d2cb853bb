#pragma once

#include "core/AppContext.h"
#include "dictation/TypingCorrections.h"
#include "textproc/LearnedCorrections.h"

class UserDefaults;

// The streamed typing's corrections from the account's dictionary and learned rules, read when one dictation's
// typing starts, in the dictation's context (code and terminals correct terms more strictly).
class AccountTypingCorrections final : public TypingCorrections {
public:
    // The dictionary and the learned rules are the account's in the store given, which must outlive the corrections.
    AccountTypingCorrections(const UserDefaults& defaults, AppContext context);

    [[nodiscard]] QString correctTerms(const QString& text) const override;
    [[nodiscard]] QString correctSentence(const QString& text, bool wholeText) const override;

private:
    const UserDefaults& m_defaults;
    AppContext m_context;
    LearnedCorrections::Rules m_learned;
};
