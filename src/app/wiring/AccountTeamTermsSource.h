#pragma once

#include "personalization/team/TeamTermsSource.h"

// The team terms of the signed-in account: the account's token and scope, the backend's team base.
class AccountTeamTermsSource final : public TeamTermsSource {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    void fetchTerms(const QString& token, TeamDictionaryClient::Completion<Terms> done) override;
};
