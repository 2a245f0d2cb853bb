// The reply harness run as the program without an agent: commands that wait for their card, and the
// ways a run cannot start.
#include "ReplyE2EDriver.h"

#include "agent/terminal/AgentReplyOutcome.h"
#include "devmodes/AgentReplyE2E.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ReplyE2EDriver;

namespace {

// A command for a card that is not showing waits in inject.txt; a reply routed while no card is open
// comes back as not delivered.
TEST(ReplyE2EMode, aCommandWaitsForItsCardAndAMalformedOneStays)
{
    const PrivateFolder folder;
    ASSERT_FALSE(folder.path.isEmpty());
    const QString socket = QDir(folder.path).filePath(QStringLiteral("agent.sock"));
    const QString exchange = QDir(folder.path).filePath(QStringLiteral("scambio"));
    const auto file = [&exchange](const char* name) { return QDir(exchange).filePath(QString::fromLatin1(name)); };
    Harness harness(socket, exchange);
    ASSERT_TRUE(harness.waitForError(QStringLiteral("REPLY E2E pronto su "))) << harness.err.toStdString();
    for (const char* command : { "question\tciao", "senza-tab", "click\tdue" }) {
        SCOPED_TRACE(command);
        ASSERT_NO_FATAL_FAILURE(writeText(file("inject.txt"), QString::fromLatin1(command)));
        // Whole ticks pass with the command in place.
        ASSERT_TRUE(ticksPassed(file("status.txt"), 3));
        EXPECT_EQ(exchangeText(file("inject.txt")), QString::fromLatin1(command));
        EXPECT_TRUE(QDir(exchange).entryList({ QStringLiteral("result-*") }).isEmpty());
        EXPECT_EQ(exchangeText(file("status.txt")), QStringLiteral("nessuna card=0 tipo=-\n"));
    }
    // The unknown command name "-" names the absent card, so it is taken and routed: nothing is open.
    ASSERT_NO_FATAL_FAILURE(writeText(file("inject.txt"), QStringLiteral("-\tciao")));
    ASSERT_TRUE(waitFor([&] { return !exchangeText(file("result--.txt")).isEmpty(); }));
    EXPECT_EQ(exchangeText(file("result--.txt")), QStringLiteral("non consegnata: notMine\n"));
}

// Every way the harness cannot start ends it at once with its own status and message.
TEST(ReplyE2EMode, aMissingSettingAnOpenExchangeFolderOrABridgeThatCannotStartFailTheRun)
{
    const PrivateFolder folder;
    ASSERT_FALSE(folder.path.isEmpty());
    const QString open = QDir(folder.path).filePath(QStringLiteral("aperta"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString socket = QDir(folder.path).filePath(QStringLiteral("agent.sock"));
    const QString exchange = QDir(folder.path).filePath(QStringLiteral("scambio"));
    const QString tooLong = QDir(folder.path).filePath(QString(200, u'x') + QStringLiteral(".sock"));
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> variables;
        int status;
        const char* message;
    } cases[] = {
        { "no socket", { { "QUENVALE_REPLY_E2E_DIR", exchange } }, 2,
            "REPLY E2E: servono QUENVALE_AGENT_SOCK e QUENVALE_REPLY_E2E_DIR" },
        { "empty folder", { { "QUENVALE_AGENT_SOCK", socket }, { "QUENVALE_REPLY_E2E_DIR", "" } }, 2,
            "REPLY E2E: servono QUENVALE_AGENT_SOCK e QUENVALE_REPLY_E2E_DIR" },
        { "folder open to others", { { "QUENVALE_AGENT_SOCK", socket }, { "QUENVALE_REPLY_E2E_DIR", open } }, 2,
            "chiusa agli altri (0700)" },
        { "socket path too long", { { "QUENVALE_AGENT_SOCK", tooLong }, { "QUENVALE_REPLY_E2E_DIR", exchange } }, 1,
            "REPLY E2E: ponte non avviato — " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_REPLY_E2E", "1" } });
        environment.remove(QStringLiteral("QUENVALE_AGENT_SOCK"));
        environment.remove(QStringLiteral("QUENVALE_REPLY_E2E_DIR"));
        for (const auto& [name, value] : c.variables)
            environment.insert(name, value);
        const ModeRun run = runMode(environment);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(socket)) << "nothing was started";
}

TEST(ReplyE2EMode, outcomeKeysNameTheOutcomeAndItsFailure)
{
    const struct {
        AgentReplyOutcome outcome;
        const char* key;
    } cases[] = {
        { AgentReplyOutcome::typed(QStringLiteral("x")), "typed" },
        { AgentReplyOutcome::highlighted(QStringLiteral("x")), "highlighted" },
        { AgentReplyOutcome::failed(AgentReplyFailure::noTerminal), "failed:noTerminal" },
        { AgentReplyOutcome::interrupted(AgentReplyFailure::cardChanged), "interrupted:cardChanged" },
        { AgentReplyOutcome::codexPermission(), "codexPermission" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentReplyE2E::outcomeKey(c.outcome), QString::fromLatin1(c.key));
}

} // namespace
