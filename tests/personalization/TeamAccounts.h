#pragma once

#include "platform/HttpClient.h"
#include "support/BackendProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

// A new account on the test's backend; its token, empty when the sign-up failed.
inline QString signUpOnBackend(const BackendProcess& backend, const QString& email)
{
    HttpRequest http;
    http.method = "POST";
    http.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/signup"));
    http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    http.body = QJsonDocument(QJsonObject { { "email", email }, { "password", "una-password-lunga" } }).toJson();
    return QJsonDocument::fromJson(HttpClient::perform(http).response.body)
        .object()
        .value(QStringLiteral("token"))
        .toString();
}

// The backend's team base.
inline QUrl teamBaseOf(const BackendProcess& backend)
{
    return QUrl(backend.baseUrl().toString() + QStringLiteral("/api/team"));
}
