#pragma once

#include "support/BackendProcess.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// A backend filled through its own routes: accounts, their daily usage reports and their synced
// sessions, with what was sent kept so tests can check the figures the admin endpoints give back.
struct SeededUser {
    QString email;
    QString token;
    QString id;
    qint64 dictations = 0;
    qint64 seconds = 0;
    QString platform;
    QString version;
    int sessions = 0;
};

struct AdminSeed {
    QList<SeededUser> users;
    int sessions = 0;

    // users accounts "utente<N>@example.com" (the first `sharing` of them sync sessions, sessionsEach
    // each); every account sends one usage report. False with a message when the backend refused.
    [[nodiscard]] bool fill(const BackendProcess& backend, int users, int sharing, int sessionsEach, QString* error);
};

// One call to the backend; the status, and the body as JSON when it is an object.
struct BackendReply {
    int status = 0;
    QJsonObject body;
    QString transportError; // why no answer came, when none did
    int retryAfter = 0; // seconds a busy backend asked to wait
};
[[nodiscard]] BackendReply callBackend(const BackendProcess& backend, const QByteArray& method, const QString& path,
    const QString& token = {}, const QJsonObject& body = {});
