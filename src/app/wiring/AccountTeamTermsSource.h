#pragma once

#include "personalization/team/TeamTermsSource.h"

class UserDefaults;

// The team terms of the signed-in account: the account's token, its scope in the store given, the backend's team base.
class AccountTeamTermsSource final : public TeamTermsSource {
public:
    explicit AccountTeamTermsSource(const UserDefaults& defaults);
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    void fetchTerms(const QString& token, TeamDictionaryClient::Completion<Terms> done) override;

private:
    const UserDefaults& m_defaults;
};
