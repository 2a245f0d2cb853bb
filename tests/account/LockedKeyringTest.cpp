#include "account/AuthTokenStore.h"
#include "platform/FallbackSecretStore.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/PrivateSessionBus.h"
#include "support/PrompterStandIn.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

namespace {

using State = AuthTokenStore::KeyringState;

bool waitUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(peerDeadline);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// gnome-keyring-daemon on a private session bus with the test's own system prompter, its login collection
// made with a password and then locked: every way to the token goes through an unlock prompt.
class LockedKeyring {
public:
    LockedKeyring()
        : m_previousAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
    }
    ~LockedKeyring()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
        if (m_previousAddress.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
        QDBusConnection::disconnectFromBus(m_client);
    }

    // Empty when the keyring is up and its login collection locked, else why not.
    QString start()
    {
        for (const char* program : { "dbus-daemon", "gnome-keyring-daemon" })
            if (!haveProgram(QString::fromLatin1(program)))
                return QString::fromLatin1(program) + QStringLiteral(" is needed (scripts/setup installs it)");
        if (!bus.isRunning())
            return bus.error();
        if (!prompter.isRunning())
            return prompter.error();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

        // A data folder of its own, so the login collection is made here with the password below.
        const QString data = testHome() + QStringLiteral("/keyring-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(data);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        m_daemon.setProcessEnvironment(env);
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!m_daemon.waitForStarted(int(peerDeadline.count())))
            return QStringLiteral("gnome-keyring-daemon did not start");
        m_daemon.write("password-di-prova");
        m_daemon.waitForBytesWritten(int(peerDeadline.count()));
        m_daemon.closeWriteChannel();
        const QString loginKeyring = data + QStringLiteral("/keyrings/login.keyring");
        if (!waitUntil([&] { return QFile::exists(loginKeyring) || m_daemon.state() != QProcess::Running; })
            || !QFile::exists(loginKeyring))
            return QStringLiteral("the keyring daemon made no login keyring");
        QString reason;
        if (!waitUntil([&] { return bool(service = LinuxFacilities::makeSecretServiceStore(&reason)); }))
            return QStringLiteral("no Secret Service: ") + reason;
        // The login collection appears a moment after the service answers: ready when a write succeeds.
        QString writeError;
        if (!waitUntil(
                [&] { return service->write(QStringLiteral("probe"), QStringLiteral("probe"), "1", &writeError); }))
            return QStringLiteral("the keyring takes no item: ") + writeError;
        (void)service->remove(QStringLiteral("probe"), QStringLiteral("probe"));
        return {};
    }

    // Locks the login collection as a screen lock or a timeout does; locking asks nobody.
    QString lock()
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), m_client);
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("Lock"));
        call << QVariant::fromValue(
            QList<QDBusObjectPath> { QDBusObjectPath("/org/freedesktop/secrets/collection/login") });
        const QDBusMessage reply = client.call(call, QDBus::Block, int(peerDeadline.count()));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("Lock failed: ") + reply.errorMessage();
        return service->needsUnlock(AuthTokenStore::service, AuthTokenStore::account, true)
            ? QString()
            : QStringLiteral("the login collection is still open");
    }

    // The production composition: the Secret Service with the owner-only file behind it.
    AuthTokenStore::Opener opener(const QString& fileFolder) const
    {
        auto both
            = std::make_shared<FallbackSecretStore>(service, std::make_shared<OwnerOnlyFileSecretStore>(fileFolder));
        return [both] { return both; };
    }

    PrivateSessionBus bus;
    PrompterStandIn prompter { bus.address() };
    std::shared_ptr<SecretStore> service;

private:
    QByteArray m_previousAddress;
    QProcess m_daemon;
    QString m_client = QStringLiteral("locked-keyring-client-") + QUuid::createUuid().toString(QUuid::Id128);
};

// A locked keyring on a real daemon: its unlock prompt appears once per action of the user, the page can
// say why the sign-in waits while it is open, and a dismissed prompt neither loses the sign-in nor comes back
// for every reader.
TEST(LockedKeyring, PromptsOncePerActionSaysItWaitsAndKeepsADismissedSignIn)
{
    LockedKeyring keyring;
    const QString failure = keyring.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QString files = testHome() + QStringLiteral("/locked-secrets-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(AuthTokenStore(keyring.opener(files)).saveAuthToken(QStringLiteral("nel-portachiavi")));
    const QString locked = keyring.lock();
    ASSERT_TRUE(locked.isEmpty()) << locked.toStdString();
    {
        SCOPED_TRACE("the launch and every reader after it: one prompt, dismissed");
        AuthTokenStore store(keyring.opener(files));
        std::thread([&] {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(store.authToken(), std::nullopt);
        }).join();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(store.authToken(), std::nullopt);
        store.drain();
        EXPECT_EQ(keyring.prompter.prompts(), 1) << "a prompt per reader";
        EXPECT_EQ(store.keyringState(), State::stayedLocked);
    }
    {
        SCOPED_TRACE("a prompt nobody answers: the state says the sign-in waits on it until it is dismissed");
        keyring.prompter.setAnswer(PrompterStandIn::Answer::never);
        AuthTokenStore store(keyring.opener(files));
        std::optional<QString> read = QStringLiteral("not read");
        std::thread launch([&] { read = store.authToken(); });
        EXPECT_TRUE(waitUntil([&] { return keyring.prompter.openQuestions() == 1; }));
        EXPECT_EQ(store.keyringState(), State::waitingForUnlock);
        EXPECT_EQ(store.authToken(), std::nullopt) << "a reader behind the open prompt";
        keyring.prompter.dismissOpen();
        launch.join();
        EXPECT_EQ(read, std::nullopt);
        EXPECT_EQ(store.keyringState(), State::stayedLocked);
        EXPECT_EQ(keyring.prompter.prompts(), 2);
    }
    {
        SCOPED_TRACE("a sign-in whose prompt is dismissed: kept in the file, and said so");
        keyring.prompter.setAnswer(PrompterStandIn::Answer::dismiss);
        AuthTokenStore store(keyring.opener(files));
        const int before = keyring.prompter.prompts();
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("nel-file"))) << "the sign-in is lost";
        EXPECT_EQ(store.keyringState(), State::keptOutside);
        EXPECT_EQ(store.authToken(), QStringLiteral("nel-file"));
        EXPECT_EQ(keyring.prompter.prompts() - before, 1) << "one prompt for one sign-in";
        // The next launch reads it back through its one dismissed prompt.
        AuthTokenStore relaunched(keyring.opener(files));
        std::optional<QString> token;
        std::thread([&] { token = relaunched.authToken(); }).join();
        EXPECT_EQ(token, QStringLiteral("nel-file"));
    }
}

} // namespace
