#pragma once

#include "textproc/LearnedCorrections.h"

class UserDefaults;

// Learning against the current account: the spell guard's common words for its dictation language, and its
// automatic dictionary.
class AccountLearnContext final : public LearnedCorrections::LearnContext {
public:
    explicit AccountLearnContext(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] bool isCommonWord(const QString& word) const override;
    bool dropAutoDictionaryForm(const QString& keyPhrase) const override;

private:
    UserDefaults& m_defaults;
};
