// The reply harness run as the program, driven the way an outside script drives it: hook messages on
// its socket, commands in its exchange folder, and the fake agent in real tmux panes receiving what
// the card typed or clicked.
#include "../ReplyE2EDriver.h"
#include "core/SettingsKeys.h"

#include "devmodes/AgentHUDSelfTest.h"
#include "platform/UserDefaults.h"
#include "support/TmuxFixture.h"

#include <QLocalSocket>

#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ReplyE2EDriver;

namespace {

// The hook's environment inside a tmux pane, as the hook script reports it.
QMap<QString, QString> paneEnvironment(const TmuxFixture& tmux, const QString& pane)
{
    return { { "TERM_PROGRAM", "tmux" }, { "TMUX", tmux.socket() + QStringLiteral(",1,0") }, { "TMUX_PANE", pane },
        { "QVPID", QString::number(tmux.agentPID(pane).value_or(0)) }, { "PWD", "/work/progetto" } };
}

QString payload(const QString& session, const QString& event, const QString& rest)
{
    return QStringLiteral(R"({"session_id":"%1","hook_event_name":"%2","cwd":"/work/progetto",%3})")
        .arg(session, event, rest);
}

QString sessionStart(const QString& session)
{
    return payload(session, QStringLiteral("SessionStart"), QStringLiteral(R"("source":"startup")"));
}

QString question(const QString& session)
{
    return payload(session, QStringLiteral("PreToolUse"),
        QStringLiteral(R"("tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Which one should )"
                       R"(I use?","options":[{"label":"Red"},{"label":"Blue"}]}]})"));
}

// Sends one hook message; a held request keeps its connection open in `held`.
bool sendHook(
    const QString& socket, const QString& json, const QMap<QString, QString>& environment, QLocalSocket* held = nullptr)
{
    QLocalSocket own;
    QLocalSocket& client = held ? *held : own;
    client.connectToServer(socket);
    if (!client.waitForConnected(5000))
        return false;
    client.write(AgentHUDSelfTest::hookEnvelope(json, environment) + '\n');
    if (!client.waitForBytesWritten(5000))
        return false;
    return held || client.waitForReadyRead(10000);
}

// One agent in a tmux pane (the fake agent showing the given screen) and the harness serving a
// private socket and exchange folder.
class ReplyE2ETmux : public ::testing::Test {
protected:
    void start(const QString& screen)
    {
        ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
        writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
        keys = tmux.folder() + QStringLiteral("/keys.log");
        QStringList command { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), screen,
            QStringLiteral("--log"), keys };
        if (screen == QLatin1String("question"))
            command << QStringLiteral("--options") << QStringLiteral("Red|Blue");
        pane = tmux.startPane(command).value_or(QString());
        ASSERT_FALSE(pane.isEmpty());
        ASSERT_TRUE(TmuxFixture::waitForAgentKeys(keys, { kReady }));
        environment = paneEnvironment(tmux, pane);
        ASSERT_FALSE(folder.path.isEmpty());
        socket = QDir(folder.path).filePath(QStringLiteral("agent.sock"));
        exchange = QDir(folder.path).filePath(QStringLiteral("scambio"));
        harness = std::make_unique<Harness>(socket, exchange);
        ASSERT_TRUE(harness->waitForError(QStringLiteral("REPLY E2E pronto su ") + socket))
            << harness->err.toStdString();
    }
    void TearDown() override { UserDefaults::standard().removeAll(); }

    [[nodiscard]] QString file(const char* name) const { return QDir(exchange).filePath(QString::fromLatin1(name)); }
    [[nodiscard]] QString status() const { return exchangeText(file("status.txt")); }
    bool statusIs(const char* line) const
    {
        return waitFor([&] { return status() == QString::fromLatin1(line) + u'\n'; });
    }
    // The session starts (and is connected by the harness), then asks its question.
    void askQuestion(const QString& session)
    {
        ASSERT_TRUE(sendHook(socket, sessionStart(session), environment));
        ASSERT_TRUE(sendHook(socket, question(session), environment));
        ASSERT_TRUE(statusIs("question card=1 tipo=domanda")) << status().toStdString();
    }

    TmuxFixture tmux;
    QString keys;
    QString pane;
    QMap<QString, QString> environment;
    PrivateFolder folder;
    QString socket;
    QString exchange;
    std::unique_ptr<Harness> harness;
};

// A question opened at the notch by itself; a click on its second option chooses it in the agent's menu.
TEST_F(ReplyE2ETmux, aClickedOptionIsChosenInTheAgentsMenu)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("question")));
    struct ::stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(exchange).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the exchange folder is the user's alone";
    ASSERT_TRUE(statusIs("nessuna card=0 tipo=-")) << status().toStdString();

    ASSERT_NO_FATAL_FAILURE(askQuestion(QStringLiteral("e2e-uno")));
    ASSERT_NO_FATAL_FAILURE(writeText(file("inject.txt"), QStringLiteral("click\t1\n")));
    ASSERT_TRUE(waitFor([&] { return exchangeText(file("result-click.txt")) == QStringLiteral("sent\n"); }));
    EXPECT_FALSE(QFile::exists(file("inject.txt")));
    EXPECT_TRUE(tmux.waitForText(pane, QStringLiteral("CHOSEN 2 Blue")));
}

// The click for a question is written while it shows, but the agent's terminal has meanwhile moved on to
// a destructive permission request: the old option is never clicked into the permission menu. A reply
// spoken to the permission card comes back with its outcome and hint, and nobody but the card answers
// the held request.
TEST_F(ReplyE2ETmux, anOldOptionNeverAnswersAPermissionAndASpokenReplyReportsItsOutcome)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("permission")));
    ASSERT_NO_FATAL_FAILURE(askQuestion(QStringLiteral("e2e-due")));
    ASSERT_NO_FATAL_FAILURE(writeText(file("inject.txt"), QStringLiteral("clickswap\t0")));
    ASSERT_TRUE(ticksPassed(file("status.txt"), 2));
    EXPECT_TRUE(QFile::exists(file("inject.txt"))) << "it waits for the permission card";
    QLocalSocket held;
    ASSERT_TRUE(sendHook(socket,
        payload(QStringLiteral("e2e-due"), QStringLiteral("PermissionRequest"),
            QStringLiteral(R"("tool_name":"Bash","tool_input":{"command":"rm -rf build"},"tool_use_id":"t1")")),
        environment, &held));
    ASSERT_TRUE(statusIs("permission card=1 tipo=permesso")) << status().toStdString();
    ASSERT_TRUE(waitFor([&] { return !exchangeText(file("result-clickswap.txt")).isEmpty(); }));
    EXPECT_EQ(exchangeText(file("result-clickswap.txt")), QStringLiteral("refused\n"));
    EXPECT_FALSE(TmuxFixture::agentKeys(keys).contains(QStringLiteral("Enter")))
        << TmuxFixture::agentKeys(keys).join(u' ').toStdString();

    ASSERT_NO_FATAL_FAILURE(writeText(file("inject.txt"), QStringLiteral("\npermission\tprima scrivi i test\n")));
    ASSERT_TRUE(waitFor([&] { return exchangeText(file("result-permission.txt")).count(u'\n') == 2; }))
        << exchangeText(file("result-permission.txt")).toStdString();
    const QStringList result = exchangeText(file("result-permission.txt")).split(u'\n');
    EXPECT_EQ(result.at(0), QStringLiteral("typed")) << result.join(u'|').toStdString();
    EXPECT_FALSE(result.at(1).isEmpty());
    EXPECT_TRUE(harness->waitForError(QStringLiteral("REPLY E2E permission: "))) << harness->err.toStdString();
    EXPECT_TRUE(tmux.waitForText(pane, QStringLiteral("prima scrivi i test")));
    EXPECT_FALSE(TmuxFixture::agentKeys(keys).contains(QStringLiteral("Enter")));
    EXPECT_FALSE(held.readAll().contains("allow"));
}

} // namespace
