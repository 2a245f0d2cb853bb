/*
 * Sends one HTTP request to a backend under test and reads its answer as JSON, so tests can chain
 * the two calls and check status and body.
 */
#pragma once

#include "platform/HttpClient.h"
#include "support/BackendProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// One request to a running backend, with or without a bearer token; a transport failure fails the test.
inline HttpResponse backendCall(const BackendProcess& backend, const QByteArray& method, const QString& path,
    const QByteArray& body = {}, const QString& token = {}, const QByteArray& contentType = "application/json")
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(backend.baseUrl().toString() + path);
    // A POST names its content type even when its body is empty; other methods do so only with a
    // body.
    if (!body.isEmpty() || method == "POST")
        request.headers.append({ "Content-Type", contentType });
    if (!token.isEmpty())
        request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    request.body = body;
    const HttpResult result = HttpClient::perform(request);
    EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
    return result.response;
}

inline QJsonObject jsonOf(const HttpResponse& response)
{
    // A body that is not a JSON object gives an empty object, so lookups yield defaults.
    return QJsonDocument::fromJson(response.body).object();
}
