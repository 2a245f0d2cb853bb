#pragma once

#include "personalization/sections/TeamBackend.h"

#include <QUrl>

// The team requests sent to a backend's team base: the program's (TeamDictionaryClient::baseURL()), or the
// one a test started.
class ServerTeamBackend final : public TeamBackend {
public:
    explicit ServerTeamBackend(QUrl base);

    void fetchTeam(const QString& token, Done<std::optional<TeamDictionaryClient::Team>> done) override;
    void fetchTerms(const QString& token, Done<QList<TeamDictionaryClient::Term>> done) override;
    void createTeam(const QString& name, const QString& token, Done<TeamDictionaryClient::Team> done) override;
    void joinTeam(const QString& code, const QString& token, Done<TeamDictionaryClient::Team> done) override;
    void leaveTeam(const QString& token, Done<bool> done) override;
    void addTerm(const QString& term, const QString& token, Done<QString> done) override;
    void removeTerm(const QString& term, const QString& token, Done<bool> done) override;

private:
    QUrl m_base;
};
