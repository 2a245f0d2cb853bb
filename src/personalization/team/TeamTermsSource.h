#pragma once

#include "personalization/team/TeamDictionaryClient.h"

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// What the refresher of the stored team terms reads and asks: the signed-in account's token and scope, and the
// backend's list of the team's terms. The program's start hands the refresher the real one.
class TeamTermsSource {
public:
    using Terms = QList<TeamDictionaryClient::Term>;
    virtual ~TeamTermsSource() = default;
    // None while nobody is signed in: the refresher then asks nothing.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    [[nodiscard]] virtual QString scope() const = 0;
    virtual void fetchTerms(const QString& token, TeamDictionaryClient::Completion<Terms> done) = 0;
};

// No account and no backend: the refresher never asks, and says so once.
class NullTeamTermsSource final : public TeamTermsSource, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    void fetchTerms(const QString& token, TeamDictionaryClient::Completion<Terms> done) override;

private:
    mutable bool m_said = false;
};
