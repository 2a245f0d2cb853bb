#include "app/shell/DictationCommandService.h"

#include "support/DesktopTestHelpers.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QUuid>

#include <gtest/gtest.h>

#include <future>

namespace {

TEST(DictationCommand, TheCommandLineNamesOneOfFourWords)
{
    const struct {
        QStringList arguments;
        std::optional<QString> expected;
    } rows[] = {
        { { "quenvale" }, std::nullopt },
        { { "quenvale", "quenvale://auth?token=x" }, std::nullopt },
        { { "quenvale", "--dictation", "toggle" }, QStringLiteral("toggle") },
        { { "quenvale", "--dictation", "start" }, QStringLiteral("start") },
        { { "quenvale", "--dictation", "stop" }, QStringLiteral("stop") },
        { { "quenvale", "--dictation", "cancel" }, QStringLiteral("cancel") },
        { { "quenvale", "--dictation" }, QString() },
        { { "quenvale", "--dictation", "Toggle" }, QString() },
        { { "quenvale", "--dictation", "pause" }, QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(dictationCommandArgument(row.arguments), row.expected);
    }
}

// The running copy's service on a bus, and a second start's call from another connection: each method reaches the
// dictation with its word, a refusal reaches the caller as one with its reason, and a bus without the service
// answers with a failure, never a pretended success.
TEST(DictationCommand, EachMethodReachesTheDictationOverTheBus)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("dbus-daemon"))) << "dbus-daemon is needed (scripts/setup installs it)";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server-") + name);
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client-") + name);
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(client.isConnected());

    // A call the running copy does not answer fails (the caller's thread waits, so the server's loop is this one).
    const auto send = [&](const QString& command, QString* error) {
        auto sent = std::async(std::launch::async, [&] { return sendDictationCommand(command, client, error, 20000); });
        while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            pump(20);
        return sent.get();
    };
    QString error;
    EXPECT_EQ(send(QStringLiteral("toggle"), &error), CommandDelivery::noAnswer);
    EXPECT_FALSE(error.isEmpty());

    QStringList received;
    std::optional<QString> refusal;
    DictationCommandService service([&](const QString& command) {
        received << command;
        return refusal;
    });
    ASSERT_TRUE(service.registerOn(server));
    for (const QString& command : DictationCommandService::commands) {
        error.clear();
        EXPECT_EQ(send(command, &error), CommandDelivery::taken) << command.toStdString() << ": " << error.toStdString();
    }
    EXPECT_EQ(received, DictationCommandService::commands);
    EXPECT_EQ(send(QStringLiteral("pause"), &error), CommandDelivery::noAnswer);
    EXPECT_EQ(received.size(), 4);

    refusal = QStringLiteral("The setup guide is using dictation right now");
    error.clear();
    EXPECT_EQ(send(QStringLiteral("start"), &error), CommandDelivery::refused);
    EXPECT_EQ(error, *refusal);
    server.unregisterService(DictationCommandService::serviceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("server-") + name);
    QDBusConnection::disconnectFromBus(QStringLiteral("client-") + name);
}

} // namespace
