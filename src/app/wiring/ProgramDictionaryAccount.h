#pragma once

#include "personalization/sections/DictionaryAccount.h"

// The program's signed-in account: the token store's token and the terms learned from its dictations.
class ProgramDictionaryAccount final : public DictionaryAccount {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QStringList automaticTerms() const override;
};
