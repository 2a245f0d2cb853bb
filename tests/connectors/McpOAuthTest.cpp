// An outside assistant that knows only the address the connect prompt gives: with the protocol's
// official SDK it is refused without a token and told where to authorize, registers, has the user sign
// in on the backend's own page, and reads the user's dictations with a token that opens nothing else.
#include "core/Endpoints.h"
#include "support/BackendProcess.h"
#include "support/TestEnvironment.h"

#include "platform/HttpClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(McpOAuth, AnAssistantAuthorizesThroughTheSignInPageAndReadsTheDictations)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("assistita@example.com"));
    ASSERT_FALSE(token.isEmpty());
    HttpRequest upload;
    upload.method = "POST";
    upload.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/mcp/dictations"));
    upload.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() } };
    upload.body = R"({"items":[{"id":"d1","created_at":1700000000000,"text":"Appunti della riunione","words":3,)"
                  R"("device":"mac-1"}]})";
    ASSERT_EQ(HttpClient::perform(upload).response.status, 200);

    // The address the connect prompt names for this backend.
    const QString address = mcpEndpointURL(backend.baseUrl()).toString();
    const QString folder = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/connectors/mcpclient");
    ASSERT_TRUE(QDir(folder + QStringLiteral("/node_modules/@modelcontextprotocol/sdk")).exists())
        << "the MCP SDK is missing: run npm ci --prefix tests/connectors/mcpclient";
    QProcess node;
    node.setWorkingDirectory(folder);
    node.start(QStringLiteral("node"),
        { QStringLiteral("oauth-client.mjs"), address, QStringLiteral("assistita@example.com"),
            QStringLiteral("segreto123") });
    ASSERT_TRUE(node.waitForFinished(int(peerDeadline.count()))) << "node did not finish";
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();

    EXPECT_EQ(seen.value(QStringLiteral("status")).toInt(), 401);
    EXPECT_EQ(seen.value(QStringLiteral("challenge")).toString(),
        QStringLiteral("Bearer resource_metadata=\"%1/.well-known/oauth-protected-resource/mcp\"")
            .arg(backend.baseUrl().toString()));
    EXPECT_EQ(seen.value(QStringLiteral("state")).toString(), QStringLiteral("stato-42"));
    const QJsonArray dictations = seen.value(QStringLiteral("dictations")).toArray();
    ASSERT_EQ(dictations.size(), 1);
    EXPECT_EQ(dictations.first().toObject().value(QStringLiteral("text")).toString(),
        QStringLiteral("Appunti della riunione"));
    EXPECT_EQ(seen.value(QStringLiteral("accountApiStatus")).toInt(), 401) << "the assistant's token opens the account";
}

} // namespace
