// The verdict through the entry the bridge answers with when nobody is asked (the serve mode): a
// hook payload parsed into an event, then the automatic answer.
#include "BridgeTestSupport.h"
#include "ClosedVerdictRequests.h"
#include "UnprovenRequests.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/HookPayloadParser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// An answer as what the agent is told, so that a failed comparison says why.
inline void PrintTo(const AgentAnswer& answer, std::ostream* out)
{
    *out << (answer.allow ? "allow" : "deny")
         << (answer.message ? ": " + answer.message->toStdString() : std::string());
}

namespace {
// The answer the bridge gives the request when it answers by itself.
AgentAnswer answerOf(const ToolRequest& row, const QString& project)
{
    // Any JSON value, a bare string or number too.
    const QJsonValue input = QJsonDocument::fromJson("{\"v\":" + row.input + "}").object().value(QStringLiteral("v"));
    // A row that is no JSON would be refused for that alone.
    if (input.isUndefined())
        return AgentAnswer::freeText(QStringLiteral("not JSON"));
    QJsonObject payload { { QStringLiteral("hook_event_name"), QStringLiteral("PermissionRequest") },
        { QStringLiteral("session_id"), QStringLiteral("closed") }, { QStringLiteral("cwd"), project },
        { QStringLiteral("tool_name"), QString::fromUtf8(row.tool) } };
    payload.insert(QStringLiteral("tool_input"), input);
    const auto event = HookPayloadParser::parseHookEvent(QStringLiteral("hook"), {}, JSONValue(payload));
    if (!event)
        return AgentAnswer::freeText(QStringLiteral("not parsed"));
    return AgentBridgeServer::automaticAnswer(*event);
}
} // namespace

// Every kind of request that passed while each command's options, the words, links, reads and tool
// inputs were open is refused with a reason; the everyday work stays allowed.
TEST(ClosedVerdictTest, UnclosedFormsAreRefusedAndEverydayWorkIsAllowed)
{
    const QString project = prepareProject(testHome());
    for (const ToolRequest& row : unclosedRequests()) {
        SCOPED_TRACE(std::string(row.category) + " " + row.tool + ": " + row.input.toStdString());
        const AgentAnswer answer = answerOf(row, project);
        EXPECT_EQ(answer.kind, AgentAnswer::Kind::permission);
        EXPECT_FALSE(answer.allow);
        EXPECT_FALSE(answer.message.value_or(QString()).isEmpty());
    }
    for (const ToolRequest& row : closedEverydayRequests()) {
        SCOPED_TRACE(std::string(row.category) + " " + row.tool + ": " + row.input.toStdString());
        EXPECT_EQ(answerOf(row, project), AgentAnswer::permission(true));
    }
}

// The earlier tables, through the same entry.
TEST(ClosedVerdictTest, EarlierTablesThroughTheAutomaticAnswer)
{
    const QString project = prepareProject(testHome());
    for (const auto* table : { &dangerousRequests(), &unprovenRequests() })
        for (const ToolRequest& row : *table) {
            SCOPED_TRACE(std::string(row.category) + ": " + row.input.toStdString());
            EXPECT_FALSE(answerOf(row, project).allow);
        }
    for (const auto* table : { &harmlessRequests(), &everydayRequests() })
        for (const ToolRequest& row : *table) {
            SCOPED_TRACE(std::string(row.category) + ": " + row.input.toStdString());
            EXPECT_TRUE(answerOf(row, project).allow);
        }
}
