/*
 * Runs agent mode against real files, a real local socket and the real log, with a fresh directory
 * and socket name for each test. The static applyAgentMode does the work: it looks at the agents'
 * settings under the given locations, realigns them if asked, starts or stops the bridge and
 * returns a Result. An AgentModeActivation object sits on top, reading the switch from the
 * settings store and turning results into signals. The first three tests call the static function
 * directly, the fourth also feeds results to an object by hand, and the last goes through the
 * whole asynchronous path.
 */
#include "BridgeTestSupport.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "core/SettingsKeys.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Flushes first, so that lines still buffered are in the file when it is read. An unreadable log
// gives an empty string, which makes a contains() check fail instead of dereferencing nothing.
QString logText()
{
    qv::flushLog();
    const auto bytes = readWholeFile(qv::logFilePath());
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

class AgentModeActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is read here and raised two lines below, so directory and socket share a
        // number: the first test gets mode0 and m0.sock.
        const QString root = QDir(testHome()).filePath(QStringLiteral("mode%1").arg(counter));
        where = { QDir(root).filePath(QStringLiteral("home")), QDir(root).filePath(QStringLiteral("hooks")) };
        // The bridge member already exists at this point, so the variable takes effect when the
        // bridge starts, not when it is built. The path is kept short because Unix socket
        // addresses have a small length limit.
        qputenv("QUENVALE_AGENT_SOCK", shortSocketPath(QStringLiteral("m%1.sock").arg(counter++)).toLocal8Bit());
    }
    void TearDown() override
    {
        bridge.stopBridge();
        qunsetenv("QUENVALE_AGENT_SOCK");
    }
    static inline int counter = 0;
    AgentModeActivation::Locations where;
    // Declared before the bridge that is built on it, so it is destroyed after the bridge.
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer bridge { store };
    // The test's own settings store, which holds agent mode's switch.
    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
};
} // namespace

// Neither agent has a settings file here, so there is nothing to connect: the result is waiting,
// and no Claude file is created as a side effect.
TEST_F(AgentModeActivationTest, SwitchOnWithoutAnyAgentWaitsAndKeepsTheBridgeStopped)
{
    EXPECT_EQ(AgentModeActivation::applyAgentMode(true, true, where, bridge), AgentModeActivation::Result::waiting);
    EXPECT_FALSE(bridge.isListening());
    EXPECT_TRUE(logText().contains(QStringLiteral("AGENT modalità: in attesa di collegamento")));
    EXPECT_FALSE(QFileInfo::exists(where.claudeSettings()));
}

TEST_F(AgentModeActivationTest, LaunchMovesCodexFromTheNotifyLineToTheHookSettings)
{
    // The old notify line already names the hook script, which is enough for Codex to count as
    // linked even though no hook settings exist yet.
    const QByteArray config
        = "notify = [\"" + where.hookScript().toUtf8() + "\", \"codex-notify\"]\n\nmodel = \"o3\"\n";
    ASSERT_TRUE(writeFileAtomically(where.codexConfig(), config));
    EXPECT_EQ(AgentModeActivation::applyAgentMode(true, true, where, bridge), AgentModeActivation::Result::connected);
    EXPECT_TRUE(bridge.isListening());
    EXPECT_TRUE(AgentHooksInstaller::codexHooksAligned(readWholeFile(where.codexHooks()), where.hookScript()));
    // The blank line after notify goes too, so the file now starts at the model line. The user's
    // own setting survives, and the backup keeps the earlier bytes.
    EXPECT_EQ(*readWholeFile(where.codexConfig()), QByteArray("model = \"o3\"\n"));
    EXPECT_EQ(*readWholeFile(AgentHooksInstaller::backupPath(where.codexConfig())), config);
    EXPECT_TRUE(QFileInfo(where.hookScript()).isExecutable());
    EXPECT_TRUE(QFileInfo(where.codexLauncher()).isExecutable());
    EXPECT_TRUE(logText().contains(QStringLiteral("AGENT hooks: allineati (Claude=false Codex=true)")));
}

// The second argument of applyAgentMode decides whether drifted files are realigned; the bridge
// follows the switch either way.
TEST_F(AgentModeActivationTest, UpToDateClaudeSettingsAreNotRewrittenAndNoRealignLeavesFilesAlone)
{
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(where.claudeSettings(), where.hookScript(), true));
    const QByteArray written = *readWholeFile(where.claudeSettings());
    EXPECT_EQ(AgentModeActivation::applyAgentMode(true, true, where, bridge), AgentModeActivation::Result::connected);
    EXPECT_EQ(*readWholeFile(where.claudeSettings()), written);
    // A missing backup is the second sign, besides the equal bytes, that the file was left alone.
    EXPECT_FALSE(QFileInfo::exists(AgentHooksInstaller::backupPath(where.claudeSettings())));
    EXPECT_TRUE(logText().contains(QStringLiteral("AGENT hooks: allineati (Claude=true Codex=false)")));

    // A drifted file is repaired at launch only.
    QByteArray drifted = written;
    // Any change of content will do here; it makes the file differ from what the installer writes.
    drifted.replace("600", "60");
    ASSERT_TRUE(writeFileAtomically(where.claudeSettings(), drifted));
    AgentModeActivation::applyAgentMode(true, false, where, bridge);
    EXPECT_EQ(*readWholeFile(where.claudeSettings()), drifted);
    // Same drifted file, now with realigning on: it returns byte for byte to the installer's text.
    AgentModeActivation::applyAgentMode(true, true, where, bridge);
    EXPECT_EQ(*readWholeFile(where.claudeSettings()), written);

    // Switched off: the bridge stops.
    EXPECT_EQ(AgentModeActivation::applyAgentMode(false, true, where, bridge), AgentModeActivation::Result::off);
    EXPECT_FALSE(bridge.isListening());
    EXPECT_TRUE(logText().contains(QStringLiteral("AGENT modalità: spenta")));
}

TEST_F(AgentModeActivationTest, ABridgeThatCannotStartIsNotShownAsConnected)
{
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(where.claudeSettings(), where.hookScript(), true));
    // A regular file used as a directory: no socket can be created beneath it, so bind() fails
    // whatever the user's rights.
    const QString blocker = QDir(testHome()).filePath(QStringLiteral("plainfile"));
    ASSERT_TRUE(writeFileAtomically(blocker, "x"));
    qputenv("QUENVALE_AGENT_SOCK", (blocker + QStringLiteral("/agent.sock")).toLocal8Bit());
    QString failure;
    EXPECT_EQ(AgentModeActivation::applyAgentMode(true, true, where, bridge, &failure),
        AgentModeActivation::Result::bridgeFailed);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("bind() errno"))) << failure.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("AGENT bridge: avvio fallito — bind() errno")));

    // From here results are handed to the object directly, to test the signals without touching
    // files or the bridge.
    AgentModeActivation activation { bridge, defaults };
    int started = 0, stopped = 0;
    QStringList said;
    QObject::connect(&activation, &AgentModeActivation::agentModeConnected, [&] { ++started; });
    QObject::connect(&activation, &AgentModeActivation::agentModeDisconnected, [&] { ++stopped; });
    QObject::connect(&activation, &AgentModeActivation::bridgeFailed, [&](const QString& text) { said.append(text); });
    activation.applyAgentConnection(AgentModeActivation::Result::bridgeFailed, failure);
    EXPECT_FALSE(activation.connectedApplied());
    EXPECT_EQ(said, QStringList { failure });
    activation.applyAgentConnection(AgentModeActivation::Result::connected);
    activation.applyAgentConnection(AgentModeActivation::Result::connected);
    EXPECT_EQ(started, 1) << "two connected refreshes start the card once";
    activation.applyAgentConnection(AgentModeActivation::Result::waiting);
    // Signals follow changes, not calls: connected twice gives one start, and waiting followed by
    // off gives one stop, because the connection had already ended at waiting.
    activation.applyAgentConnection(AgentModeActivation::Result::off);
    EXPECT_EQ(stopped, 1);
}

TEST_F(AgentModeActivationTest, RefreshRunsInTheBackgroundAndAppliesOnTheMainThread)
{
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(where.claudeSettings(), where.hookScript(), true));
    AgentModeActivation activation { bridge, defaults };
    // Must be set before the refresh, which takes no locations of its own.
    activation.locations = where;
    std::optional<AgentModeActivation::Result> result;
    QObject::connect(&activation, &AgentModeActivation::applied, [&](AgentModeActivation::Result r) { result = r; });
    // The outcome arrives later through applied, so the test has to pump the event loop instead of
    // reading a return value. No switch value has been written yet, and the result is still
    // connected: a missing setting counts as on.
    activation.refreshAgentMode(true);
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, AgentModeActivation::Result::connected);
    EXPECT_TRUE(activation.connectedApplied());
    EXPECT_TRUE(bridge.isListening());

    // The switch is read from the store the activation was handed.
    writeSetting(defaults, SettingsKeys::agentBridge, false);
    // Cleared so that the next wait ends on the second result and not on the one already stored.
    result.reset();
    activation.refreshAgentMode(false);
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, AgentModeActivation::Result::off);
    EXPECT_FALSE(bridge.isListening());
}
