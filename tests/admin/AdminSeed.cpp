#include "AdminSeed.h"

#include "PasswordHash.h"

#include "platform/HttpClient.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

BackendReply callBackend(const BackendProcess& backend, const QByteArray& method, const QString& path,
    const QString& token, const QJsonObject& body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(backend.baseUrl().toString() + path);
    // A busy machine may keep a password hash waiting longer than a program's usual patience.
    request.timeout = peerDeadline;
    if (method == "POST") {
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    if (!token.isEmpty())
        request.headers.append({ QByteArray("Authorization"), "Bearer " + token.toUtf8() });
    const HttpResult result = HttpClient::perform(request);
    return { result.response.status, QJsonDocument::fromJson(result.response.body).object(), result.errorText,
        result.response.headers.value("retry-after").toInt() };
}

namespace {
// A sign-up whose reply was lost may still have made the account: then the password signs in.
QString signUpWhenHeard(const BackendProcess& backend, const QString& email, QString* failure)
{
    const QString password = QStringLiteral("segreto123");
    HttpResult result = backend.postCredentials(QStringLiteral("/api/auth/signup"), email, password);
    if (result.response.status == 0 || result.response.status == 409)
        result = backend.postCredentials(QStringLiteral("/api/auth/login"), email, password);
    const QString token
        = QJsonDocument::fromJson(result.response.body).object().value(QStringLiteral("token")).toString();
    if (token.isEmpty())
        *failure = QStringLiteral("%1 %2").arg(result.response.status).arg(result.errorText);
    return token;
}

// The backend (a child of this process, on the same processors) hashes as many passwords at once as its rule
// gives for them.
int hashesAtOnce()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return PasswordHash::slotsFor(::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2);
}
} // namespace

bool AdminSeed::fill(const BackendProcess& backend, int count, int sharing, int sessionsEach, QString* error)
{
    // Sign-ups hash a password each, and the backend refuses what would wait longer than a moment. As many
    // sign-ups at a time as it hashes at once keep its queue empty, so none is refused however slowly a hash
    // runs on this machine.
    std::vector<QString> tokens(static_cast<size_t>(count));
    std::vector<QString> failures(static_cast<size_t>(count));
    std::atomic<int> next { 0 };
    const auto signUps = [&] {
        for (int i = next++; i < count; i = next++)
            tokens[size_t(i)] = signUpWhenHeard(
                backend, QStringLiteral("utente%1@example.com").arg(i, 2, 10, QChar(u'0')), &failures[size_t(i)]);
    };
    std::vector<std::future<void>> workers;
    for (int w = 0; w < hashesAtOnce(); ++w)
        workers.push_back(std::async(std::launch::async, signUps));
    for (std::future<void>& worker : workers)
        worker.get();
    static const QStringList apps { QStringLiteral("Firefox"), QStringLiteral("Terminale"), QStringLiteral("Mail") };
    for (int i = 0; i < count; ++i) {
        SeededUser user;
        user.email = QStringLiteral("utente%1@example.com").arg(i, 2, 10, QChar(u'0'));
        user.token = tokens[size_t(i)];
        if (user.token.isEmpty()) {
            *error = QStringLiteral("sign-up refused for %1: %2").arg(user.email, failures[size_t(i)]);
            return false;
        }
        user.id = callBackend(backend, "GET", QStringLiteral("/api/auth/me"), user.token)
                      .body.value(QStringLiteral("user"))
                      .toObject()
                      .value(QStringLiteral("id"))
                      .toString();
        // Every third account never dictated: no report.
        if (i % 3 != 2) {
            user.dictations = 10 + i * 7;
            user.seconds = 60 + qint64(i) * i * 30;
            user.platform = i % 2 ? QStringLiteral("linux") : QStringLiteral("mac");
            user.version = QStringLiteral("1.%1.0").arg(i % 4);
            const BackendReply reply = callBackend(backend, "POST", QStringLiteral("/api/stats/usage"), user.token,
                { { QStringLiteral("dictations"), user.dictations }, { QStringLiteral("seconds"), user.seconds },
                    { QStringLiteral("words"), user.dictations * 12 }, { QStringLiteral("platform"), user.platform },
                    { QStringLiteral("version"), user.version }, { QStringLiteral("locale"), QStringLiteral("it") } });
            if (reply.status != 200) {
                *error = QStringLiteral("usage report refused: %1 %2").arg(reply.status).arg(reply.transportError);
                return false;
            }
        }
        if (i < sharing) {
            QJsonArray batch;
            for (int s = 0; s < sessionsEach; ++s) {
                QJsonObject session { { QStringLiteral("id"), QStringLiteral("s%1-%2").arg(i).arg(s) },
                    { QStringLiteral("ts"),
                        QStringLiteral("2026-11-%1T10:%2:00Z")
                            .arg(1 + s % 28, 2, 10, QChar(u'0'))
                            .arg(s % 60, 2, 10, QChar(u'0')) },
                    { QStringLiteral("raw"), QStringLiteral("perche non funziona il cloud") },
                    { QStringLiteral("final"), QStringLiteral("perché non funziona il cloud") },
                    { QStringLiteral("locale"), QStringLiteral("it") },
                    { QStringLiteral("appVersion"), QStringLiteral("1.%1.0").arg(s % 3) },
                    { QStringLiteral("app"), apps[s % apps.size()] } };
                // Half the sessions carry a correction: a reward signal and a fix.
                if (s % 2 == 0) {
                    session.insert(QStringLiteral("corrected"), QStringLiteral("perché non funziona il cloud?"));
                    session.insert(QStringLiteral("edit_ratio"), s % 4 == 0 ? 0.1 : 0.7);
                }
                batch.append(session);
                if (batch.size() == 500 || s + 1 == sessionsEach) {
                    // A batch whose reply was lost is sent again, as the program does: it replaces itself.
                    BackendReply reply;
                    for (int attempt = 0; attempt < 2 && reply.status == 0; ++attempt)
                        reply = callBackend(backend, "POST", QStringLiteral("/api/sync/sessions"), user.token,
                            { { QStringLiteral("sessions"), batch } });
                    if (reply.status != 200) {
                        *error = QStringLiteral("sessions refused: %1 %2").arg(reply.status).arg(reply.transportError);
                        return false;
                    }
                    batch = {};
                }
            }
            user.sessions = sessionsEach;
            sessions += sessionsEach;
        }
        users.append(user);
    }
    return true;
}
