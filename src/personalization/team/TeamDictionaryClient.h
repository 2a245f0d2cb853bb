#pragma once

#include "platform/HttpClient.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

// The program's only door to the backend's teams: seven requests under "/api/team" with the bearer token
// the caller gives, each reply mapped to a value or a Failure. Keeps no state; never logs.
namespace TeamDictionaryClient {

struct Team {
    QString id;
    QString name;
    QString inviteCode;
    QString role;
    qint64 members = 0;
    qint64 terms = 0;
    qint64 maxTerms = 0;
    bool operator==(const Team&) const = default;
};

struct Term {
    QString term;
    std::optional<QString> addedBy;
    bool mine = false;
    bool operator==(const Term&) const = default;
};

enum class Failure {
    unauthorized,
    unknownCode,
    alreadyInTeam,
    noTeam,
    ownerCannotLeave,
    termsFull,
    invalidInput,
    offline
};

// The failure's message in the interface language.
[[nodiscard]] QString message(Failure failure);
// The server's error code, compared exactly; unknown codes are offline.
[[nodiscard]] Failure failureForCode(const QString& code);

template <class T> using Result = std::variant<T, Failure>;
template <class T> using Completion = std::function<void(const Result<T>&)>;

// The main API base followed by "/api/team", built once.
[[nodiscard]] QUrl baseURL();

// What each operation sends (GET, POST or DELETE under base, 15 s, the bearer token, a one-member body).
enum class Operation { fetchTeam, fetchTerms, createTeam, joinTeam, leaveTeam, addTerm, removeTerm };
[[nodiscard]] HttpRequest request(const QUrl& base, Operation operation, const QString& argument, const QString& token);

// Reading a reply (pure): success value or failure, by the operation's envelope.
[[nodiscard]] Result<std::optional<Team>> readTeamReply(const HttpResult& reply);
[[nodiscard]] Result<Team> readRequiredTeamReply(const HttpResult& reply);
[[nodiscard]] Result<QList<Term>> readTermsReply(const HttpResult& reply);
[[nodiscard]] Result<bool> readFlagReply(const HttpResult& reply, const QString& key);
[[nodiscard]] Result<QString> readAddTermReply(const HttpResult& reply);

// The requests run on the client's queue; each completion is called once, on the main thread.
void fetchTeam(const QUrl& base, const QString& token, Completion<std::optional<Team>> done);
void fetchTerms(const QUrl& base, const QString& token, Completion<QList<Term>> done);
void createTeam(const QUrl& base, const QString& name, const QString& token, Completion<Team> done);
void joinTeam(const QUrl& base, const QString& code, const QString& token, Completion<Team> done);
void leaveTeam(const QUrl& base, const QString& token, Completion<bool> done);
void addTerm(const QUrl& base, const QString& term, const QString& token, Completion<QString> done);
void removeTerm(const QUrl& base, const QString& term, const QString& token, Completion<bool> done);

} // namespace TeamDictionaryClient
