#pragma once

#include "core/SlotInventory.h"
#include "personalization/team/TeamDictionaryClient.h"

#include <optional>

// The seven team requests as the dictionary section sends them, each with the token it is given. Each
// completion is called once, on the main thread.
class TeamBackend {
public:
    template <class T> using Done = TeamDictionaryClient::Completion<T>;
    virtual ~TeamBackend() = default;
    virtual void fetchTeam(const QString& token, Done<std::optional<TeamDictionaryClient::Team>> done) = 0;
    virtual void fetchTerms(const QString& token, Done<QList<TeamDictionaryClient::Term>> done) = 0;
    virtual void createTeam(const QString& name, const QString& token, Done<TeamDictionaryClient::Team> done) = 0;
    virtual void joinTeam(const QString& code, const QString& token, Done<TeamDictionaryClient::Team> done) = 0;
    virtual void leaveTeam(const QString& token, Done<bool> done) = 0;
    virtual void addTerm(const QString& term, const QString& token, Done<QString> done) = 0;
    virtual void removeTerm(const QString& term, const QString& token, Done<bool> done) = 0;
};

// No backend: every request logs and fails as offline at once.
class NullTeamBackend final : public TeamBackend, public NullRole {
public:
    void fetchTeam(const QString& token, Done<std::optional<TeamDictionaryClient::Team>> done) override;
    void fetchTerms(const QString& token, Done<QList<TeamDictionaryClient::Term>> done) override;
    void createTeam(const QString& name, const QString& token, Done<TeamDictionaryClient::Team> done) override;
    void joinTeam(const QString& code, const QString& token, Done<TeamDictionaryClient::Team> done) override;
    void leaveTeam(const QString& token, Done<bool> done) override;
    void addTerm(const QString& term, const QString& token, Done<QString> done) override;
    void removeTerm(const QString& term, const QString& token, Done<bool> done) override;
};
