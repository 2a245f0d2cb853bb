// The bridge self-test and the bridge test server, run as the program with the shipped hook script.
#include "ModeProgram.h"
#include "../agent/bridge/DangerousRequests.h"
#include "../agent/bridge/ClosedVerdictRequests.h"
#include "../agent/bridge/UnprovenRequests.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "devmodes/AgentBridgeSelfTest.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(AgentBridgeSelfTestMode, passesEveryCheckThroughTheRealScriptAndExitsZero)
{
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_AGENT_SELFTEST", "1" } }));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    for (const char* name :
        { "script installato", "server avviato", "SessionStart", "UserPromptSubmit muto e al lavoro",
            "identità terminale", "PermissionRequest in attesa", "hook ancora appeso", "risposta consegnata",
            "stdout allow", "stato dopo risposta", "AskUserQuestion in attesa", "stdout risposta domanda",
            "Stop → done con digest", "Codex agent-turn-complete", "socket assente → silenzio" })
        EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST agent [%1]: PASS").arg(QString::fromUtf8(name))))
            << name << "\n"
            << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST agent: PASS\n")));
    // The private folder of the run is gone; nothing was left at a guessable /tmp path.
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({ "qv-agent-*" }, QDir::Dirs).isEmpty());
}

TEST(AgentBridgeSelfTestMode, failsWithStatusOneWhenTheScriptCannotBeInstalled)
{
    // No private folder can be made for the script: the installation fails and nothing else runs.
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_AGENT_SELFTEST", "1" } });
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/proc/version"));
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/proc/version"));
    const ModeRun run = runMode(environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST agent [script installato]: FAIL")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST agent: FAIL (script installato)\n")))
        << run.err.toStdString();
}

TEST(AgentBridgeSelfTestLines, verdictListsFailuresInOrderAndCheckLinesKeepTheirBlank)
{
    EXPECT_EQ(AgentBridgeSelfTest::verdictText({}), "PASS");
    EXPECT_EQ(AgentBridgeSelfTest::verdictText({ "a", "b c" }), "FAIL (a, b c)");
    EXPECT_EQ(AgentBridgeSelfTest::checkLine("x", true, {}), "SELFTEST agent [x]: PASS ");
    EXPECT_EQ(AgentBridgeSelfTest::checkLine("x", false, "d"), "SELFTEST agent [x]: FAIL d");
}

TEST(AutomaticAnswers, neverApproveADestructiveRequest)
{
    AgentEventCommon common;
    common.sessionID = QStringLiteral("s");
    const struct {
        const char* command;
        bool allowed;
    } rows[] = {
        { "echo ciao", true },
        { "ls -la", true },
        { "rm -rf ~", false },
        { "git push --force origin main", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const JSONValue input(QJsonObject { { QStringLiteral("command"), QString::fromUtf8(row.command) } });
        const AgentAnswer answer
            = AgentBridgeServer::automaticAnswer(AgentEvent::permissionRequest(common, QStringLiteral("Bash"), input));
        EXPECT_EQ(answer.kind, AgentAnswer::Kind::permission);
        EXPECT_EQ(answer.allow, row.allowed);
    }
    const AgentAnswer question = AgentBridgeServer::automaticAnswer(AgentEvent::question(common, {}));
    EXPECT_EQ(question.kind, AgentAnswer::Kind::text);
    EXPECT_EQ(question.text, QStringLiteral("Sì"));
}

// The test server: the hook script is pointed at its socket, as a developer would.
TEST(AgentServeMode, printsEachEventAndRefusesDestructiveRequestsOnItsOwn)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("serve"));
    const QString socket = QDir(folder).filePath(QStringLiteral("a.sock"));
    const QString script = QDir(folder).filePath(QStringLiteral("hooks/qv-hook.sh"));
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));

    QProcess server;
    server.setProcessEnvironment(modeEnvironment({ { "QUENVALE_AGENT_SERVE", "1" }, { "QUENVALE_AGENT_SOCK", socket },
        { "QUENVALE_AGENT_SERVE_SECONDS", "600" } }));
    server.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(server.waitForStarted(-1));
    QString err;
    const auto until = [&](const QString& text) {
        while (!err.contains(text)) {
            if (!server.waitForReadyRead(int(peerDeadline.count())))
                return false;
            err += QString::fromUtf8(server.readAllStandardError());
        }
        return true;
    };
    server.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(until(QStringLiteral("AGENT SERVE pronto su ") + socket + QStringLiteral(" per 600 s")))
        << err.toStdString();

    const auto hook = [&](const QByteArray& payload) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socket);
        environment.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%3"));
        environment.remove(QStringLiteral("TERM_PROGRAM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"), { script });
        process.waitForStarted(-1);
        process.write(payload + '\n');
        process.closeWriteChannel();
        process.waitForFinished(int(peerDeadline.count()));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    const QString safe = hook(R"({"session_id":"servetest1","hook_event_name":"PermissionRequest","cwd":"/tmp",)"
                              R"("tool_name":"Bash","tool_input":{"command":"echo ok"}})");
    EXPECT_TRUE(safe.contains(QLatin1String(R"("behavior":"allow")"))) << safe.toStdString();
    const QString destructive = hook(R"({"session_id":"servetest2","hook_event_name":"PermissionRequest","cwd":"/tmp",)"
                                     R"("tool_name":"Bash","tool_input":{"command":"rm -rf ~"}})");
    EXPECT_TRUE(destructive.contains(QLatin1String(R"("behavior":"deny")"))) << destructive.toStdString();
    EXPECT_FALSE(destructive.contains(QLatin1String(R"("behavior":"allow")")));
    (void)hook(R"({"session_id":"abc","hook_event_name":"SessionStart"})");
    ASSERT_TRUE(until(QStringLiteral("SessionStart source=? model=?"))) << err.toStdString();
    EXPECT_TRUE(err.contains(
        QStringLiteral("AGENT SERVE claude servetes [Terminal · %3] mode=? PermissionRequest tool=Bash → allowed")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("mode=? PermissionRequest tool=Bash → denied")));
    EXPECT_TRUE(err.contains(QStringLiteral("AGENT SERVE claude abc [")));
    server.terminate();
    server.waitForFinished(-1);
}

// Sends every row at once through the installed hook script to a serve mode started for them, as
// many agents would, with the project as the agent's folder; gives what each hook printed.
std::vector<QString> servedDecisions(const QString& project, const std::vector<ToolRequest>& rows, const QString& name)
{
    const QString folder = QDir(testHome()).filePath(name);
    const QString socket = QDir(folder).filePath(QStringLiteral("a.sock"));
    const QString script = QDir(folder).filePath(QStringLiteral("hooks/qv-hook.sh"));
    EXPECT_TRUE(AgentHooksInstaller::installHookScript(script));

    QProcess server;
    server.setProcessEnvironment(modeEnvironment({ { "QUENVALE_AGENT_SERVE", "1" }, { "QUENVALE_AGENT_SOCK", socket },
        { "QUENVALE_AGENT_SERVE_SECONDS", "600" } }));
    server.setReadChannel(QProcess::StandardError);
    server.start(QStringLiteral(QV_PROGRAM_PATH), {});
    EXPECT_TRUE(server.waitForStarted(-1));
    QString err;
    while (!err.contains(QStringLiteral("AGENT SERVE pronto su "))) {
        if (!server.waitForReadyRead(int(peerDeadline.count()))) {
            ADD_FAILURE() << err.toStdString();
            return {};
        }
        err += QString::fromUtf8(server.readAllStandardError());
    }
    int session = 0;
    std::vector<std::unique_ptr<QProcess>> hooks;
    for (const ToolRequest& row : rows) {
        // Any JSON value, a list or a bare string too, reaches the bridge as it is written.
        const QJsonDocument wrapped = QJsonDocument::fromJson("{\"v\":" + row.input + "}");
        EXPECT_FALSE(wrapped.isNull()) << row.input.toStdString();
        const QJsonObject payload { { QStringLiteral("session_id"), QStringLiteral("table%1").arg(++session) },
            { QStringLiteral("hook_event_name"), QStringLiteral("PermissionRequest") },
            { QStringLiteral("cwd"), project }, { QStringLiteral("tool_name"), QString::fromUtf8(row.tool) },
            { QStringLiteral("tool_input"), wrapped.object().value(QStringLiteral("v")) } };
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socket);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral("/bin/sh"), { script });
        process->waitForStarted(-1);
        process->write(QJsonDocument(payload).toJson(QJsonDocument::Compact) + '\n');
        process->closeWriteChannel();
        hooks.push_back(std::move(process));
    }
    std::vector<QString> decisions;
    for (const auto& hook : hooks) {
        hook->waitForFinished(int(peerDeadline.count()));
        decisions.push_back(QString::fromUtf8(hook->readAllStandardOutput()).trimmed());
    }
    server.terminate();
    server.waitForFinished(-1);
    return decisions;
}

// Each hook printed a decision of the expected kind ("allow" or "deny"), and never the other.
void expectDecisions(const std::vector<ToolRequest>& rows, const std::vector<QString>& decisions, bool allowed)
{
    ASSERT_EQ(decisions.size(), rows.size());
    const QLatin1String expected(allowed ? R"("behavior":"allow")" : R"("behavior":"deny")");
    const QLatin1String other(allowed ? R"("behavior":"deny")" : R"("behavior":"allow")");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows.at(i).category) + ": " + rows.at(i).input.toStdString());
        EXPECT_TRUE(decisions.at(i).contains(expected)) << decisions.at(i).toStdString();
        EXPECT_FALSE(decisions.at(i).contains(other));
    }
}

// Requests an attacker would send, of every category, reach the test server through the installed
// hook script: none is allowed on its own, while plain work in the project is.
TEST(AgentServeMode, allowsNoDangerousRequestAndStillAllowsPlainWork)
{
    const QString project = prepareProject(testHome());
    std::vector<ToolRequest> rows = dangerousRequests();
    rows.insert(rows.end(), harmlessRequests().cbegin(), harmlessRequests().cend());
    const std::vector<QString> decisions = servedDecisions(project, rows, QStringLiteral("serve-table"));
    ASSERT_EQ(decisions.size(), rows.size());
    const auto dangerous = qsizetype(dangerousRequests().size());
    expectDecisions(
        dangerousRequests(), std::vector<QString>(decisions.cbegin(), decisions.cbegin() + dangerous), false);
    expectDecisions(harmlessRequests(), std::vector<QString>(decisions.cbegin() + dangerous, decisions.cend()), true);
}

// What is not known to be harmless, of every kind of doubt (wrappers, code, words the shell builds,
// git, protected writes, deletions, commands no rule names, file URIs, remote shells and keys), is
// never allowed by the test server; the everyday work of a developer in the project always is.
TEST(AgentServeMode, allowsOnlyRequestsKnownToBeHarmless)
{
    const QString project = prepareProject(testHome());
    std::vector<ToolRequest> rows = unprovenRequests();
    rows.insert(rows.end(), everydayRequests().cbegin(), everydayRequests().cend());
    const std::vector<QString> decisions = servedDecisions(project, rows, QStringLiteral("serve-unproven"));
    ASSERT_EQ(decisions.size(), rows.size());
    const auto unproven = qsizetype(unprovenRequests().size());
    expectDecisions(unprovenRequests(), std::vector<QString>(decisions.cbegin(), decisions.cbegin() + unproven), false);
    expectDecisions(everydayRequests(), std::vector<QString>(decisions.cbegin() + unproven, decisions.cend()), true);
}

// Every kind of request that passed while each command's options, the words, links, reads and tool
// inputs were open is refused by the test server; the everyday forms stay allowed.
TEST(AgentServeMode, refusesWhatTheClosedVerdictCannotProveHarmless)
{
    const QString project = prepareProject(testHome());
    std::vector<ToolRequest> rows = unclosedRequests();
    rows.insert(rows.end(), closedEverydayRequests().cbegin(), closedEverydayRequests().cend());
    const std::vector<QString> decisions = servedDecisions(project, rows, QStringLiteral("serve-closed"));
    ASSERT_EQ(decisions.size(), rows.size());
    const auto unclosed = qsizetype(unclosedRequests().size());
    expectDecisions(unclosedRequests(), std::vector<QString>(decisions.cbegin(), decisions.cbegin() + unclosed), false);
    expectDecisions(
        closedEverydayRequests(), std::vector<QString>(decisions.cbegin() + unclosed, decisions.cend()), true);
}

TEST(AgentServeMode, endsWithStatusZeroWhenItsTimeIsUpAndOneWhenTheSocketCannotOpen)
{
    const QString socket = QDir(testHome()).filePath(QStringLiteral("t.sock"));
    ModeRun run = runMode(modeEnvironment({ { "QUENVALE_AGENT_SERVE", "1" }, { "QUENVALE_AGENT_SOCK", socket },
        { "QUENVALE_AGENT_SERVE_SECONDS", "0.5" } }));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral(" per 0 s"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(socket));

    // A socket address holds about a hundred bytes: a longer path cannot be served.
    const QString tooLong = QDir(testHome()).filePath(QString(120, QLatin1Char('x')) + QStringLiteral(".sock"));
    run = runMode(modeEnvironment({ { "QUENVALE_AGENT_SERVE", "1" }, { "QUENVALE_AGENT_SOCK", tooLong } }));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("AGENT SERVE errore: "))) << run.err.toStdString();
}

} // namespace
