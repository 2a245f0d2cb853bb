/*
 * Carries out the team dictionary's requests over HTTP and turns each reply into either a value or
 * a Failure. A public call builds its request, send performs it on the shared queue, a read
 * function decodes the reply there, and the completion runs on the main thread. The read functions
 * settle transport and status errors through failureOf before they look at the body. A 2xx reply
 * of the wrong shape counts as offline, except in readFlagReply, where it gives false.
 */
#include "personalization/team/TeamDictionaryClient.h"

#include "core/Endpoints.h"
#include "core/Localization.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace TeamDictionaryClient {

namespace {

// Made on first use and shared by all requests, which keeps the blocking HTTP call off the main
// thread.
DispatchQueue& queue()
{
    static DispatchQueue q(QStringLiteral("quenvale.team-dictionary"));
    return q;
}

// Gives nothing for text that is not JSON, an empty body included, and for valid JSON whose top
// level is not an object, such as an array.
std::optional<QJsonObject> objectOf(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qint64> integerOf(const QJsonValue& value)
{
    // JSON has a single number type, so whole numbers are told apart by converting and comparing:
    // 3.0 passes as 3, while 2.5 equals no integer and is refused.
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

std::optional<Team> teamOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QStringLiteral("id")), name = o.value(QStringLiteral("name")),
                     code = o.value(QStringLiteral("invite_code")), role = o.value(QStringLiteral("role"));
    // In a team object "terms" is a count; in the reply that readTermsReply decodes, the same key
    // holds the list itself.
    const auto members = integerOf(o.value(QStringLiteral("members")));
    const auto terms = integerOf(o.value(QStringLiteral("terms")));
    const auto maxTerms = integerOf(o.value(QStringLiteral("max_terms")));
    // All seven fields are required: one that is missing or of the wrong type rejects the whole
    // team rather than filling in a default.
    if (!id.isString() || !name.isString() || !code.isString() || !role.isString() || !members || !terms || !maxTerms)
        return std::nullopt;
    return Team { id.toString(), name.toString(), code.toString(), role.toString(), *members, *terms, *maxTerms };
}

std::optional<Term> termOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue text = o.value(QStringLiteral("term")), mine = o.value(QStringLiteral("mine")),
                     addedBy = o.value(QStringLiteral("added_by"));
    if (!text.isString() || !mine.isBool())
        return std::nullopt;
    Term term { text.toString(), std::nullopt, mine.toBool() };
    // The author may be absent or null, and then stays unset. A value of another type, such as a
    // number, rejects the term.
    if (addedBy.isString())
        term.addedBy = addedBy.toString();
    else if (!addedBy.isUndefined() && !addedBy.isNull())
        return std::nullopt;
    return term;
}

// The failure of a reply that is not a 2xx success; none for a success.
std::optional<Failure> failureOf(const HttpResult& reply)
{
    // A status of 0 means that no HTTP answer came, even when no error was reported.
    if (reply.error != HttpError::none || reply.response.status == 0)
        return Failure::offline;
    const int status = reply.response.status;
    if (status >= 200 && status < 300)
        return std::nullopt;
    // Decided by the status alone, before the body is read, so a 401 needs no error code in it.
    if (status == 401)
        return Failure::unauthorized;
    // Other statuses are told apart by the "error" text of the body, not by their number: a 409
    // with {"error":"already_in_team"} gives alreadyInTeam, while a 500 with an HTML page gives
    // offline.
    const auto body = objectOf(reply.response.body);
    const QJsonValue code = body ? body->value(QStringLiteral("error")) : QJsonValue();
    return code.isString() ? failureForCode(code.toString()) : Failure::offline;
}

// Performs and decodes on the queue, so only the finished result crosses to the main thread. The
// request and the completion are moved into the job, because the caller has returned by the time
// it runs. An empty completion is allowed: the request is still sent and its result dropped.
template <class T> void send(HttpRequest http, Completion<T> done, Result<T> (*read)(const HttpResult&))
{
    queue().async([http = std::move(http), done = std::move(done), read] {
        const Result<T> result = read(HttpClient::perform(http));
        onMain([done, result] {
            if (done)
                done(result);
        });
    });
}

// send takes a plain function of the reply, which cannot carry a key along; this wrapper and the
// next each fix one.
Result<bool> readClosed(const HttpResult& reply)
{
    return readFlagReply(reply, QStringLiteral("closed"));
}
Result<bool> readRemoved(const HttpResult& reply)
{
    return readFlagReply(reply, QStringLiteral("removed"));
}

} // namespace

QString message(Failure failure)
{
    // There is no default case, so that a compiler can point out a Failure added without a text.
    // The empty string after the switch is for a value outside the enum.
    switch (failure) {
    case Failure::unauthorized:
        return translate(QStringLiteral("Accedi per usare il dizionario di team."),
            QStringLiteral("Sign in to use the team dictionary."));
    case Failure::unknownCode:
        return translate(QStringLiteral("Codice non valido: controlla di averlo copiato giusto."),
            QStringLiteral("Invalid code: double-check you copied it right."));
    case Failure::alreadyInTeam:
        return translate(QStringLiteral("Sei già in un team. Esci da questo prima di entrare in un altro."),
            QStringLiteral("You're already in a team. Leave it before joining another one."));
    case Failure::noTeam:
        return translate(QStringLiteral("Non sei in nessun team."), QStringLiteral("You're not in a team."));
    case Failure::ownerCannotLeave:
        return translate(QStringLiteral("Hai creato tu il team: non puoi uscirne finché c'è dentro qualcun altro."),
            QStringLiteral("You created this team: you can't leave while someone else is still in it."));
    case Failure::termsFull:
        return translate(QStringLiteral("Il team ha raggiunto il numero massimo di termini condivisi."),
            QStringLiteral("This team has reached the maximum number of shared terms."));
    case Failure::invalidInput:
        return translate(QStringLiteral("Termine non accettato: prova con qualcosa di più breve e specifico."),
            QStringLiteral("Term not accepted: try something shorter and more specific."));
    case Failure::offline:
        return translate(QStringLiteral("Problema di connessione. Riprova tra poco."),
            QStringLiteral("Connection problem. Try again in a moment."));
    }
    return {};
}

Failure failureForCode(const QString& code)
{
    // Also reached when the code comes with a status other than 401, which failureOf handles by
    // itself.
    if (code == QStringLiteral("unauthorized"))
        return Failure::unauthorized;
    if (code == QStringLiteral("invalid_code"))
        return Failure::unknownCode;
    if (code == QStringLiteral("already_in_team"))
        return Failure::alreadyInTeam;
    if (code == QStringLiteral("no_team"))
        return Failure::noTeam;
    if (code == QStringLiteral("owner_cannot_leave"))
        return Failure::ownerCannotLeave;
    if (code == QStringLiteral("team_terms_full"))
        return Failure::termsFull;
    // These codes reject the form of what was sent, so "bad_code" belongs here, while
    // "invalid_code" above means unknownCode.
    for (const char* input : { "invalid_name", "invalid_term", "bad_code", "bad_term", "bad_json" })
        if (code == QLatin1String(input))
            return Failure::invalidInput;
    // A code not listed here is shown as a connection problem, so a new one needs its own line to
    // get its own message.
    return Failure::offline;
}

QUrl baseURL()
{
    // Worked out once, at the first call; a later change of apiBaseURL() has no effect here.
    static const QUrl url = [] {
        QUrl base = apiBaseURL();
        QString path = base.path();
        // Avoids a double slash: a base path of "/v1/" gives "/v1/api/team", and an empty one
        // gives "/api/team".
        while (path.endsWith(u'/'))
            path.chop(1);
        base.setPath(path + QStringLiteral("/api/team"));
        return base;
    }();
    return url;
}

// Builds the request without sending it. The argument is used only by operations that set a body
// key, so fetchTeam, fetchTerms and leaveTeam ignore it. Operations that share a path differ by
// method: fetchTeam and createTeam both go to the base itself, while fetchTerms, addTerm and
// removeTerm go to "terms".
HttpRequest request(const QUrl& base, Operation operation, const QString& argument, const QString& token)
{
    HttpRequest http;
    QString subPath;
    QString bodyKey;
    switch (operation) {
    case Operation::fetchTeam:
        break;
    case Operation::fetchTerms:
        subPath = QStringLiteral("terms");
        break;
    case Operation::createTeam:
        http.method = "POST";
        bodyKey = QStringLiteral("name");
        break;
    case Operation::joinTeam:
        http.method = "POST";
        subPath = QStringLiteral("join");
        bodyKey = QStringLiteral("code");
        break;
    case Operation::leaveTeam:
        http.method = "POST";
        subPath = QStringLiteral("leave");
        break;
    case Operation::addTerm:
        http.method = "POST";
        subPath = QStringLiteral("terms");
        bodyKey = QStringLiteral("term");
        break;
    case Operation::removeTerm:
        // The term to remove travels in the JSON body, not in the path, so it needs no URL
        // escaping.
        http.method = "DELETE";
        subPath = QStringLiteral("terms");
        bodyKey = QStringLiteral("term");
        break;
    }
    QUrl url = base;
    if (!subPath.isEmpty()) {
        QString path = url.path();
        // Adds the slash only when it is missing, so a base given with or without one leads to the
        // same path.
        if (!path.endsWith(u'/'))
            path += u'/';
        url.setPath(path + subPath);
    }
    http.url = url;
    http.timeout = std::chrono::seconds(15);
    http.headers.append({ QByteArray("Authorization"), QByteArray("Bearer ") + token.toUtf8() });
    if (!bodyKey.isEmpty()) {
        http.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
        // Goes through QJsonDocument so that quotes, backslashes and line breaks in the user's
        // text are escaped.
        http.body = QJsonDocument(QJsonObject { { bodyKey, argument } }).toJson(QJsonDocument::Compact);
    }
    return http;
}

Result<std::optional<Team>> readTeamReply(const HttpResult& reply)
{
    if (const auto failure = failureOf(reply))
        return *failure;
    const auto body = objectOf(reply.response.body);
    if (!body)
        return Failure::offline;
    const QJsonValue team = body->value(QStringLiteral("team"));
    // Having no team is a successful answer, not a failure: the result holds an empty optional,
    // which callers must tell apart from Failure::offline.
    if (team.isUndefined() || team.isNull())
        return std::optional<Team>();
    const auto decoded = teamOf(team);
    if (!decoded)
        return Failure::offline;
    return std::optional<Team>(*decoded);
}

Result<Team> readRequiredTeamReply(const HttpResult& reply)
{
    const auto result = readTeamReply(reply);
    if (const auto* failure = std::get_if<Failure>(&result))
        return *failure;
    const auto& team = std::get<std::optional<Team>>(result);
    // Creating or joining must end with a team, so the empty answer that fetchTeam accepts is a
    // failure here.
    if (!team)
        return Failure::offline;
    return *team;
}

Result<QList<Term>> readTermsReply(const HttpResult& reply)
{
    if (const auto failure = failureOf(reply))
        return *failure;
    const auto body = objectOf(reply.response.body);
    if (!body || !body->value(QStringLiteral("terms")).isArray())
        return Failure::offline;
    QList<Term> terms;
    for (const QJsonValue& value : body->value(QStringLiteral("terms")).toArray()) {
        const auto term = termOf(value);
        // One malformed term rejects the whole reply, so a caller never takes part of the list for
        // all of it. An empty array is a success with no terms.
        if (!term)
            return Failure::offline;
        terms.append(*term);
    }
    return terms;
}

Result<bool> readFlagReply(const HttpResult& reply, const QString& key)
{
    if (const auto failure = failureOf(reply))
        return *failure;
    const auto body = objectOf(reply.response.body);
    const QJsonValue flag = body ? body->value(key) : QJsonValue();
    // A missing flag, one that is not a boolean, or an unreadable 2xx body gives false, not a
    // Failure; the caller has to check the value as well as the kind of result.
    return flag.isBool() && flag.toBool();
}

Result<QString> readAddTermReply(const HttpResult& reply)
{
    if (const auto failure = failureOf(reply))
        return *failure;
    const auto body = objectOf(reply.response.body);
    const QJsonValue term = body ? body->value(QStringLiteral("term")) : QJsonValue();
    if (!term.isString())
        return Failure::offline;
    // This is the term as the reply spells it, which need not match the text that was sent.
    return term.toString();
}

void fetchTeam(const QUrl& base, const QString& token, Completion<std::optional<Team>> done)
{
    // The reader fixes the result type, so it has to agree with the completion's or the call does
    // not compile. The empty argument is not sent, as this operation has no body.
    send(request(base, Operation::fetchTeam, {}, token), std::move(done), &readTeamReply);
}
void fetchTerms(const QUrl& base, const QString& token, Completion<QList<Term>> done)
{
    send(request(base, Operation::fetchTerms, {}, token), std::move(done), &readTermsReply);
}
void createTeam(const QUrl& base, const QString& name, const QString& token, Completion<Team> done)
{
    // Uses the reader that insists on a team, as joinTeam does, so the completion receives a Team
    // and never an empty optional.
    send(request(base, Operation::createTeam, name, token), std::move(done), &readRequiredTeamReply);
}
void joinTeam(const QUrl& base, const QString& code, const QString& token, Completion<Team> done)
{
    send(request(base, Operation::joinTeam, code, token), std::move(done), &readRequiredTeamReply);
}
void leaveTeam(const QUrl& base, const QString& token, Completion<bool> done)
{
    send(request(base, Operation::leaveTeam, {}, token), std::move(done), &readClosed);
}
void addTerm(const QUrl& base, const QString& term, const QString& token, Completion<QString> done)
{
    send(request(base, Operation::addTerm, term, token), std::move(done), &readAddTermReply);
}
void removeTerm(const QUrl& base, const QString& term, const QString& token, Completion<bool> done)
{
    send(request(base, Operation::removeTerm, term, token), std::move(done), &readRemoved);
}

} // namespace TeamDictionaryClient
