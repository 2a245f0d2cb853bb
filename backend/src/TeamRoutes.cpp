// Team dictionaries: a team with an invite code, its members and the terms they share.
#include "BackendContext.h"
#include "Database.h"
#include "SyncTables.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUuid>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// Terms one team may hold; teamJson also sends it to the client as max_terms.
constexpr qint64 kMaxTerms = 500;
// This and the name limit count UTF-16 units, as QString::size() does, so a character outside the
// basic plane counts as two.
constexpr qsizetype kMaxTermLength = 100;
constexpr qsizetype kMaxNameLength = 80;

// The keys carry rules the routes rely on: account_id as primary key keeps an account in one team
// at a time, and UNIQUE (team_id, folded) keeps one spelling of a term per team. seq grows with
// each insert and gives the list its order. added_by references no account, so a term can outlast
// the account that added it.
const std::initializer_list<const char*> teamSchema = {
    "CREATE TABLE IF NOT EXISTS teams (id TEXT PRIMARY KEY, name TEXT NOT NULL, invite_code TEXT NOT NULL UNIQUE,"
    " owner_id TEXT NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS team_members (account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE, joined_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS team_terms (team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,"
    " term TEXT NOT NULL, folded TEXT NOT NULL, added_by TEXT NOT NULL, added_at INTEGER NOT NULL,"
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE (team_id, folded))",
};

// Binds the values to the question marks in order and runs the statement. The result of exec() is
// not returned: a caller that must tell failure from success asks isActive() on the query it gets
// back. Call it with the store's lock held, and keep the lock while reading rows.
QSqlQuery run(Database& database, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(database.connection());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
    return query;
}

// None means no membership row was read, which covers a failed query as well as an account without
// a team.
std::optional<QString> teamOf(Database& database, const QString& accountId)
{
    QSqlQuery query
        = run(database, QStringLiteral("SELECT team_id FROM team_members WHERE account_id = ?"), { accountId });
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

// The statement must have a single placeholder, for the team, and yield its number in the first
// column. A query that fails counts as 0.
qint64 count(Database& database, const QString& sql, const QString& teamId)
{
    QSqlQuery query = run(database, sql, { teamId });
    return query.next() ? query.value(0).toLongLong() : 0;
}

// The account's team, or a 404 no_team reply and none.
std::optional<QString> memberTeam(Database& database, const QString& accountId, httplib::Response& response)
{
    auto team = teamOf(database, accountId);
    if (!team)
        replyError(response, 404, QStringLiteral("no_team"));
    return team;
}

// The team as one account sees it: the role is not stored but comes from comparing owner_id with
// accountId, so the same team reads "owner" for one member and "member" for the others. Both
// counts are taken afresh on each call. The object is empty when the team has no row.
QJsonObject teamJson(Database& database, const QString& teamId, const QString& accountId)
{
    QSqlQuery query
        = run(database, QStringLiteral("SELECT name, invite_code, owner_id FROM teams WHERE id = ?"), { teamId });
    if (!query.next())
        return {};
    return {
        { QStringLiteral("id"), teamId },
        { QStringLiteral("name"), query.value(0).toString() },
        { QStringLiteral("invite_code"), query.value(1).toString() },
        { QStringLiteral("role"),
            query.value(2).toString() == accountId ? QStringLiteral("owner") : QStringLiteral("member") },
        { QStringLiteral("members"),
            count(database, QStringLiteral("SELECT COUNT(*) FROM team_members WHERE team_id = ?"), teamId) },
        { QStringLiteral("terms"),
            count(database, QStringLiteral("SELECT COUNT(*) FROM team_terms WHERE team_id = ?"), teamId) },
        { QStringLiteral("max_terms"), kMaxTerms },
    };
}

// Eight characters without the ones that read alike (0/O, 1/I).
QString newInviteCode()
{
    // 32 characters, so eight draws give 32^8, about 1.1 million million codes. They are all
    // capitals and digits, which lets the join route uppercase whatever was typed before it looks
    // the code up.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    // The system generator draws from the operating system's random source, not from a seeded
    // sequence that could be predicted. bounded() excludes its upper limit, so the index runs from
    // 0 to 31.
    for (int i = 0; i < 8; ++i)
        code += alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))];
    return code;
}

// The string member of the body; replies bad_json or the given code itself.
std::optional<QString> textMember(
    const httplib::Request& request, httplib::Response& response, const char* key, const QString& badCode)
{
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body) {
        replyError(response, 400, QStringLiteral("bad_json"));
        return std::nullopt;
    }
    // A missing key yields an undefined value, which is not a string either: absent, null and
    // numeric members all get badCode. An empty string passes, and is left to the caller to judge.
    const QJsonValue value = body->value(QLatin1String(key));
    if (!value.isString()) {
        replyError(response, 400, badCode);
        return std::nullopt;
    }
    return value.toString();
}

// True for control characters (a line break, a tab) and for invisible format characters such as
// the zero-width joiner or the right-to-left override, which could make two different texts look
// alike. Callers trim or simplify first, so only what remains inside the text counts.
bool hasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}
} // namespace

// The handlers keep references to the context and its database, so both must outlive the server's
// use of these routes.
void addTeamRoutes(httplib::Server& server, BackendContext& context)
{
    // Every route: the account, then the tables, then the work under the store's lock.
    const auto guarded = [&context](auto work) {
        // work is copied into the handler, since the wrapper's own parameter is gone by the time a
        // request arrives.
        return [&context, work](const httplib::Request& request, httplib::Response& response) {
            const auto account = context.authenticate(request, response);
            if (!account)
                return;
            // Done before work runs, and so before any route holds the store's lock, which this
            // call takes for itself. On failure the reply is already written.
            if (!SyncTables::prepareSchema(context.database, QStringLiteral("team"), teamSchema, response))
                return;
            work(*account, request, response);
        };
    };
    Database& db = context.database;

    server.Get("/api/team",
        guarded([&db](const AccountStore::Account& account, const httplib::Request&, httplib::Response& response) {
            // Held over both lookups, so the team cannot close between finding its id and
            // describing it.
            std::lock_guard guard(db.lock());
            const auto team = teamOf(db, account.id);
            // Having no team is an ordinary answer here, 200 with a null team, whereas the leave
            // and terms routes reply 404.
            replyJson(response, 200,
                { { QStringLiteral("team"),
                    team ? QJsonValue(teamJson(db, *team, account.id)) : QJsonValue(QJsonValue::Null) } });
        }));

    server.Post("/api/team",
        guarded(
            [&db](const AccountStore::Account& account, const httplib::Request& request, httplib::Response& response) {
                const auto raw = textMember(request, response, "name", QStringLiteral("invalid_name"));
                if (!raw)
                    return;
                // Trimming comes before the checks, so a name of blanks alone is refused as empty
                // and outer blanks do not count towards the 80. Inner ones stay as typed, so a tab
                // between two words is refused by hasControl.
                const QString name = raw->trimmed();
                if (name.isEmpty() || name.size() > kMaxNameLength || hasControl(name)) {
                    replyError(response, 400, QStringLiteral("invalid_name"));
                    return;
                }
                // Taken once the input has passed, and kept from the membership check to the last
                // insert: two requests from the same account cannot both find it without a team.
                std::lock_guard guard(db.lock());
                if (teamOf(db, account.id)) {
                    replyError(response, 409, QStringLiteral("already_in_team"));
                    return;
                }
                const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                // A clash of invite codes is unlikely; a few fresh draws settle it.
                QSqlQuery insert(db.connection());
                // A fresh query is inactive, so the loop runs at least once and stops at the first
                // insert that succeeds. Each attempt draws a new code but keeps the same id and
                // time. Any failed insert is retried, not only a clash, and after five the store
                // error is sent.
                for (int attempt = 0; attempt < 5 && !insert.isActive(); ++attempt)
                    insert = run(db,
                        QStringLiteral(
                            "INSERT INTO teams (id, name, invite_code, owner_id, created_at) VALUES (?, ?, ?, ?, ?)"),
                        { id, name, newInviteCode(), account.id, now });
                // The membership row is tried only when the team row exists, as its team_id refers
                // to that row.
                if (!insert.isActive()
                    || !run(db,
                        QStringLiteral("INSERT INTO team_members (account_id, team_id, joined_at) VALUES (?, ?, ?)"),
                        { account.id, id, now })
                            .isActive()) {
                    replyStoreFailed(response, db);
                    return;
                }
                replyJson(response, 200, { { QStringLiteral("team"), teamJson(db, id, account.id) } });
            }));

    // An invite code is all it takes to join a team and read its terms: a wrong one counts as a wrong password
    // does, for the address and the account that sent it, and after a few the next guess waits.
    server.Post("/api/team/join",
        guarded([&db, &context](const AccountStore::Account& account, const httplib::Request& request,
                    httplib::Response& response) {
            const auto raw = textMember(request, response, "code", QStringLiteral("bad_code"));
            if (!raw)
                return;
            // Codes are made of capitals, so " abcd2345 " is looked up as "ABCD2345".
            const QString code = raw->trimmed().toUpper();
            // Refused before an attempt is begun, so an empty or overlong code is not recorded as
            // a guess.
            if (code.isEmpty() || code.size() > 32) {
                replyError(response, 400, QStringLiteral("bad_code"));
                return;
            }
            const QString guesser = QStringLiteral("team join by ") + account.id;
            const std::string address = context.clientAddress(request);
            // An attempt that is taken must be closed by finish() with the same guesser and
            // address. One that is not taken ends here with 429, before the code is looked up, so
            // the reply tells nothing about it.
            const SignInAttempts::Admission attempt = context.inviteGuesses.begin(guesser, address);
            if (!attempt.taken()) {
                replyTryLater(response, 429, attempt.retryAfter);
                return;
            }
            // Stays unchecked when the code was never compared: the account already has a team, or
            // the lookup itself failed. Neither may count as a wrong guess.
            SignInAttempts::Outcome outcome = SignInAttempts::Outcome::unchecked;
            {
                // The inner block releases the store's lock before finish() is called. Within it
                // the branches only set the reply and the outcome; none returns, as that would
                // skip finish().
                std::lock_guard guard(db.lock());
                if (teamOf(db, account.id)) {
                    replyError(response, 409, QStringLiteral("already_in_team"));
                } else if (QSqlQuery found
                           = run(db, QStringLiteral("SELECT id FROM teams WHERE invite_code = ?"), { code });
                           !found.isActive()) {
                    replyStoreFailed(response, db);
                } else if (!found.next()) {
                    outcome = SignInAttempts::Outcome::wrong;
                    replyError(response, 404, QStringLiteral("invalid_code"));
                } else {
                    // Set before the insert: the guess was right even if storing the membership
                    // then fails.
                    outcome = SignInAttempts::Outcome::right;
                    const QString id = found.value(0).toString();
                    if (run(db,
                            QStringLiteral(
                                "INSERT INTO team_members (account_id, team_id, joined_at) VALUES (?, ?, ?)"),
                            { account.id, id, QDateTime::currentSecsSinceEpoch() })
                            .isActive())
                        replyJson(response, 200, { { QStringLiteral("team"), teamJson(db, id, account.id) } });
                    else
                        replyStoreFailed(response, db);
                }
            }
            // Each path that began an attempt comes through here, whatever was replied.
            context.inviteGuesses.finish(guesser, address, outcome);
        }));

    // The owner leaves only when alone, and the team then closes with its terms.
    server.Post("/api/team/leave",
        guarded([&db](const AccountStore::Account& account, const httplib::Request&, httplib::Response& response) {
            // One lock covers the count and the deletions, so nobody can join between finding the
            // owner alone and closing the team.
            std::lock_guard guard(db.lock());
            const auto team = memberTeam(db, account.id, response);
            if (!team)
                return;
            QSqlQuery owner = run(db, QStringLiteral("SELECT owner_id FROM teams WHERE id = ?"), { *team });
            const bool isOwner = owner.next() && owner.value(0).toString() == account.id;
            // Counted before the membership is deleted, so the leaving account is included and 1
            // means it is the last.
            const qint64 members
                = count(db, QStringLiteral("SELECT COUNT(*) FROM team_members WHERE team_id = ?"), *team);
            // With three members the owner gets 409 and nothing changes; with one, the owner
            // passes and the team closes below. A member who is not the owner may leave at any
            // count.
            if (isOwner && members > 1) {
                replyError(response, 409, QStringLiteral("owner_cannot_leave"));
                return;
            }
            run(db, QStringLiteral("DELETE FROM team_members WHERE account_id = ?"), { account.id });
            const bool closed = members <= 1;
            if (closed) {
                // Terms go before the team they refer to, so the team row is deleted with no term
                // still pointing at it.
                run(db, QStringLiteral("DELETE FROM team_terms WHERE team_id = ?"), { *team });
                run(db, QStringLiteral("DELETE FROM teams WHERE id = ?"), { *team });
            }
            replyJson(response, 200, { { QStringLiteral("closed"), closed } });
        }));

    server.Get("/api/team/terms",
        guarded([&db](const AccountStore::Account& account, const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(db.lock());
            const auto team = memberTeam(db, account.id, response);
            if (!team)
                return;
            // The left join keeps terms whose author no longer has an account; an inner join would
            // drop them from the list. Ordering by seq gives the order of adding, even for terms
            // added within the same second.
            QSqlQuery rows = run(db,
                QStringLiteral(
                    "SELECT t.term, t.added_by, a.email FROM team_terms t LEFT JOIN accounts a ON a.id = t.added_by"
                    " WHERE t.team_id = ? ORDER BY t.seq"),
                { *team });
            QJsonArray terms;
            while (rows.next()) {
                QJsonObject term { { QStringLiteral("term"), rows.value(0).toString() },
                    { QStringLiteral("mine"), rows.value(1).toString() == account.id } };
                // Without an account row the email is null, and the key is left out instead of
                // being sent empty.
                if (!rows.value(2).isNull())
                    term.insert(QStringLiteral("added_by"), rows.value(2).toString());
                terms.append(term);
            }
            replyJson(response, 200, { { QStringLiteral("terms"), terms } });
        }));

    server.Post("/api/team/terms",
        guarded([&db](const AccountStore::Account& account, const httplib::Request& request,
                    httplib::Response& response) {
            const auto raw = textMember(request, response, "term", QStringLiteral("bad_term"));
            if (!raw)
                return;
            // Unlike a team name, a term also has its inner runs of white space made into single
            // blanks: "New\t York" is stored as "New York" and passes the control check.
            const QString term = raw->simplified();
            if (term.isEmpty() || term.size() > kMaxTermLength || hasControl(term)) {
                replyError(response, 400, QStringLiteral("invalid_term"));
                return;
            }
            std::lock_guard guard(db.lock());
            const auto team = memberTeam(db, account.id, response);
            if (!team)
                return;
            // Spellings that differ only in case are one term: with "Qt" stored, adding "QT"
            // replies with "Qt" and inserts nothing. This comes before the limit, so repeating a
            // known term succeeds even when the team is full.
            QSqlQuery existing = run(db, QStringLiteral("SELECT term FROM team_terms WHERE team_id = ? AND folded = ?"),
                { *team, term.toCaseFolded() });
            if (existing.next()) {
                replyJson(response, 200, { { QStringLiteral("term"), existing.value(0).toString() } });
                return;
            }
            // With 499 terms one more is accepted; with 500 it is refused. The count holds until
            // the insert because the lock is kept.
            if (count(db, QStringLiteral("SELECT COUNT(*) FROM team_terms WHERE team_id = ?"), *team) >= kMaxTerms) {
                replyError(response, 409, QStringLiteral("team_terms_full"));
                return;
            }
            // Both forms are stored: the spelling as given, to show, and the folded one, to
            // compare.
            if (!run(db,
                    QStringLiteral(
                        "INSERT INTO team_terms (team_id, term, folded, added_by, added_at) VALUES (?, ?, ?, ?, ?)"),
                    { *team, term, term.toCaseFolded(), account.id, QDateTime::currentSecsSinceEpoch() })
                     .isActive()) {
                replyStoreFailed(response, db);
                return;
            }
            replyJson(response, 200, { { QStringLiteral("term"), term } });
        }));

    server.Delete("/api/team/terms",
        guarded(
            [&db](const AccountStore::Account& account, const httplib::Request& request, httplib::Response& response) {
                const auto raw = textMember(request, response, "term", QStringLiteral("bad_term"));
                if (!raw)
                    return;
                std::lock_guard guard(db.lock());
                const auto team = memberTeam(db, account.id, response);
                if (!team)
                    return;
                // The text is simplified and folded just as when a term is added, so any casing or
                // spacing of it finds the row. Only the team is matched, not added_by: a member
                // can remove a term another member added.
                QSqlQuery removed = run(db, QStringLiteral("DELETE FROM team_terms WHERE team_id = ? AND folded = ?"),
                    { *team, raw->simplified().toCaseFolded() });
                // The unique key allows one matching row at most. A term that is not there is no
                // error: the reply is still 200, with removed false.
                replyJson(response, 200, { { QStringLiteral("removed"), removed.numRowsAffected() > 0 } });
            }));
}
