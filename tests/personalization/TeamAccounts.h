#pragma once

#include "platform/HttpClient.h"
#include "support/BackendProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

// A new account on the test's backend; its token, empty when the sign-up failed.
inline QString signUpOnBackend(const BackendProcess& backend, const QString& email)
{
    return backend.signUp(email, QStringLiteral("una-password-lunga"));
}

// The backend's team base.
inline QUrl teamBaseOf(const BackendProcess& backend)
{
    return QUrl(backend.baseUrl().toString() + QStringLiteral("/api/team"));
}
