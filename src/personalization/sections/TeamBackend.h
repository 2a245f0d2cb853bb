#pragma once

#include "personalization/team/TeamDictionaryClient.h"

#include <QUrl>

#include <functional>
#include <optional>

// The seven team requests as the dictionary section calls them, each with the token it is given. The
// program's uses the backend's team base; tests point one at the backend they started.
struct TeamBackend {
    template <class T> using Done = TeamDictionaryClient::Completion<T>;
    std::function<void(const QString& token, Done<std::optional<TeamDictionaryClient::Team>>)> fetchTeam;
    std::function<void(const QString& token, Done<QList<TeamDictionaryClient::Term>>)> fetchTerms;
    std::function<void(const QString& name, const QString& token, Done<TeamDictionaryClient::Team>)> createTeam;
    std::function<void(const QString& code, const QString& token, Done<TeamDictionaryClient::Team>)> joinTeam;
    std::function<void(const QString& token, Done<bool>)> leaveTeam;
    std::function<void(const QString& term, const QString& token, Done<QString>)> addTerm;
    std::function<void(const QString& term, const QString& token, Done<bool>)> removeTerm;

    [[nodiscard]] static TeamBackend at(const QUrl& base);
    [[nodiscard]] static TeamBackend production();
};
