#include "core/SettingsKeys.h"
#include "account/AuthTokenStore.h"
#include "platform/FallbackSecretStore.h"
#include "platform/MainThread.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/FakeSecretStore.h"
#include "support/HeldPrompt.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString key = QStringLiteral("com.orlenz.wordfallen/authToken");

struct Fixture {
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    AuthTokenStore store { [s = secrets] { return s; } };
};

TEST(AuthTokenStore, CacheAsksTheStoreOnceAndForgetsOnlyFailures)
{
    {
        SCOPED_TRACE("no item: none, remembered");
        Fixture f;
        EXPECT_EQ(f.store.authToken(), std::nullopt);
        EXPECT_EQ(f.store.authToken(), std::nullopt);
        EXPECT_EQ(f.secrets->calls, QStringList { QStringLiteral("read") });
    }
    {
        SCOPED_TRACE("a failed read is asked again");
        Fixture f;
        f.secrets->items.insert(key, "tok");
        f.secrets->failReads = true;
        EXPECT_EQ(f.store.authToken(), std::nullopt);
        f.secrets->failReads = false;
        EXPECT_EQ(f.store.authToken(), QStringLiteral("tok"));
        EXPECT_EQ(f.store.authToken(), QStringLiteral("tok"));
        EXPECT_EQ(f.secrets->calls.count(QStringLiteral("read")), 2);
    }
    {
        SCOPED_TRACE("empty or non-UTF-8 data is no token");
        for (const QByteArray& data : { QByteArray(), QByteArray("\xff\xfe", 2) }) {
            Fixture f;
            f.secrets->items.insert(key, data);
            EXPECT_EQ(f.store.authToken(), std::nullopt);
            EXPECT_EQ(f.store.authToken(), std::nullopt);
            EXPECT_EQ(f.secrets->calls.count(QStringLiteral("read")), 1);
        }
    }
}

// A save replaces the token in one write (nothing removed first): a write the store refuses (a full disk) leaves
// the token that was there, and readers see that one.
TEST(AuthTokenStore, SaveReplacesDeleteForgetsAndARefusedSaveKeepsTheTokenThere)
{
    Fixture f;
    ASSERT_TRUE(f.store.saveAuthToken(QStringLiteral("primo")));
    ASSERT_TRUE(f.store.saveAuthToken(QStringLiteral("secondo")));
    EXPECT_EQ(f.secrets->items.size(), 1);
    EXPECT_EQ(f.secrets->items.value(key), QByteArray("secondo"));
    EXPECT_EQ(f.store.authToken(), QStringLiteral("secondo"));
    EXPECT_EQ(f.secrets->calls, (QStringList { QStringLiteral("write"), QStringLiteral("write") }));

    f.secrets->refuseWrites = true;
    EXPECT_FALSE(f.store.saveAuthToken(QStringLiteral("terzo")));
    EXPECT_EQ(f.secrets->items.value(key), QByteArray("secondo")) << "the token there was removed";
    EXPECT_EQ(f.store.authToken(), QStringLiteral("secondo"));

    f.secrets->refuseWrites = false;
    ASSERT_TRUE(f.store.saveAuthToken(QStringLiteral("quarto")));
    f.store.deleteAuthToken();
    EXPECT_EQ(f.store.authToken(), std::nullopt);
    f.store.drain();
    EXPECT_TRUE(f.secrets->items.isEmpty());
}

TEST(AuthTokenStore, WithoutAPersistentStoreTheTokenLivesInMemory)
{
    AuthTokenStore memory;
    EXPECT_FALSE(memory.usesRealKeychain());
    EXPECT_EQ(memory.authToken(), std::nullopt);
    EXPECT_TRUE(memory.saveAuthToken(QStringLiteral("solo-memoria")));
    EXPECT_EQ(memory.authToken(), QStringLiteral("solo-memoria"));
    // A relaunch is a new store: nothing was kept.
    EXPECT_EQ(AuthTokenStore().authToken(), std::nullopt);
}

TEST(AuthTokenStore, SixteenReadersSeeTheSavedToken)
{
    Fixture f;
    ASSERT_TRUE(f.store.saveAuthToken(QStringLiteral("condiviso")));
    std::vector<std::thread> readers;
    std::atomic<int> seen { 0 };
    for (int i = 0; i < 16; ++i)
        readers.emplace_back([&] {
            for (int n = 0; n < 1000; ++n)
                seen += f.store.authToken() == QStringLiteral("condiviso") ? 1 : 0;
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(seen.load(), 16000);
    EXPECT_EQ(f.secrets->calls.count(QStringLiteral("read")), 0);
}

TEST(AuthTokenStore, OwnerOnlyFileKeepsTheTokenAcrossRelaunchesWithOwnerModes)
{
    const QString folder = testHome() + QStringLiteral("/secrets-") + QUuid::createUuid().toString(QUuid::Id128);
    const auto opener = [folder] { return std::make_shared<OwnerOnlyFileSecretStore>(folder); };
    {
        AuthTokenStore store(opener);
        EXPECT_TRUE(store.usesRealKeychain());
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("persistente")));
    }
    const OwnerOnlyFileSecretStore files(folder);
    const QString path = files.filePath(AuthTokenStore::service, AuthTokenStore::account);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "folder open to others";
    EXPECT_EQ(QFile::permissions(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(AuthTokenStore(opener).authToken(), QStringLiteral("persistente"));

    // A file others could read is not trusted, and not remembered as "no token".
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther);
    AuthTokenStore widened(opener);
    EXPECT_EQ(widened.authToken(), std::nullopt);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(widened.authToken(), QStringLiteral("persistente"));

    AuthTokenStore(opener).deleteAuthToken();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AuthTokenStore, StoreAccountIdentity)
{
    UserDefaults defaults(testHome() + QStringLiteral("/identity-") + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".json"));
    const struct {
        const char* name;
        std::optional<QString> storedEmail;
        std::optional<QString> storedId;
        QString id;
        QString email;
        std::optional<QString> expectedId;
    } rows[] = {
        { "an id is written", QStringLiteral("a@b.it"), QStringLiteral("old"), QStringLiteral("new"),
            QStringLiteral("c@d.it"), QStringLiteral("new") },
        { "no id, same e-mail in other case and blanks: id kept", QStringLiteral("anna@b.it"), QStringLiteral("id1"),
            QString(), QStringLiteral("  ANNA@b.it\n"), QStringLiteral("id1") },
        { "no id, another e-mail: id removed", QStringLiteral("anna@b.it"), QStringLiteral("id1"), QString(),
            QStringLiteral("luca@b.it"), std::nullopt },
        { "no id, no stored e-mail: id left alone", std::nullopt, QStringLiteral("id1"), QString(),
            QStringLiteral("luca@b.it"), QStringLiteral("id1") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.removeAll();
        if (row.storedEmail)
            writeSetting(defaults, SettingsKeys::authEmail, *row.storedEmail);
        if (row.storedId)
            writeSetting(defaults, SettingsKeys::authUserId, *row.storedId);
        storeAccountIdentity(row.id, row.email, defaults);
        EXPECT_EQ(defaults.stringValue(SettingsKeys::authUserId.name()), row.expectedId);
        EXPECT_EQ(defaults.stringValue(SettingsKeys::authEmail.name()), row.email) << "kept exactly as received";
    }
}

// The states a store reported to its listener, in order (the listener runs on the store's queue).
struct StateTranscript {
    std::mutex mutex;
    std::vector<AuthTokenStore::KeyringState> states;
    void listen(AuthTokenStore& store)
    {
        QObject::connect(&store, &AuthTokenStore::keyringStateChanged, [this](AuthTokenStore::KeyringState state) {
            std::lock_guard guard(mutex);
            states.push_back(state);
        });
    }
    std::vector<AuthTokenStore::KeyringState> taken()
    {
        std::lock_guard guard(mutex);
        return states;
    }
};

// A locked keyring asks its user through a prompt: the program makes it appear once per action of the
// user (the launch's read, a sign-in), never once per reader.
TEST(AuthTokenStore, ALockedKeyringPromptsOncePerActionNeverOnEveryRead)
{
    using State = AuthTokenStore::KeyringState;
    {
        SCOPED_TRACE("dismissed at the first read: every later read asks the store without a prompt");
        Fixture f;
        StateTranscript transcript;
        transcript.listen(f.store);
        f.secrets->items.insert(key, "tok");
        f.secrets->locked = true;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.store.authToken(), std::nullopt);
        std::thread([&] {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(f.store.authToken(), std::nullopt);
        }).join();
        EXPECT_EQ(f.secrets->calls.count(QStringLiteral("prompt")), 1) << f.secrets->calls.join(u' ').toStdString();
        EXPECT_EQ(f.secrets->calls.count(QStringLiteral("quiet read")), 9) << "not remembered as no token";
        EXPECT_EQ(f.store.keyringState(), State::stayedLocked);
        EXPECT_EQ(transcript.taken(), (std::vector { State::waitingForUnlock, State::stayedLocked }));
        // Unlocked some other way: the next read finds the token, still without a prompt.
        f.secrets->locked = false;
        EXPECT_EQ(f.store.authToken(), QStringLiteral("tok"));
        EXPECT_EQ(f.secrets->calls.count(QStringLiteral("prompt")), 1);
    }
    {
        SCOPED_TRACE("a sign-in is an action of its own: it may prompt once more, and only once");
        Fixture f;
        f.secrets->locked = true;
        EXPECT_EQ(f.store.authToken(), std::nullopt);
        EXPECT_FALSE(f.store.saveAuthToken(QStringLiteral("nuovo")));
        EXPECT_EQ(f.secrets->calls.count(QStringLiteral("prompt")), 2) << f.secrets->calls.join(u' ').toStdString();
        EXPECT_EQ(f.store.authToken(), std::nullopt);
    }
    {
        SCOPED_TRACE("a prompt answered with the password: the token is read and the state is ready");
        Fixture f;
        StateTranscript transcript;
        transcript.listen(f.store);
        f.secrets->items.insert(key, "tok");
        f.secrets->locked = true;
        f.secrets->unlockOnPrompt = true;
        EXPECT_EQ(f.store.authToken(), QStringLiteral("tok"));
        EXPECT_EQ(f.store.keyringState(), State::ready);
        EXPECT_EQ(transcript.taken(), (std::vector { State::waitingForUnlock, State::ready }));
    }
}

// A sign-in whose keyring prompt is dismissed completes all the same: the token goes to the owner-only file
// behind the keyring, and the state says so for the page to tell the user.
TEST(AuthTokenStore, ASignInWhosePromptIsDismissedIsKeptInTheFileAndSaysSo)
{
    using State = AuthTokenStore::KeyringState;
    const QString folder = testHome() + QStringLiteral("/dismissed-") + QUuid::createUuid().toString(QUuid::Id128);
    auto service = std::make_shared<FakeSecretStore>();
    auto both = std::make_shared<FallbackSecretStore>(service, std::make_shared<OwnerOnlyFileSecretStore>(folder));
    service->locked = true;
    {
        AuthTokenStore store([both] { return both; });
        StateTranscript transcript;
        transcript.listen(store);
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("nel-file"))) << "the sign-in is lost";
        EXPECT_EQ(store.authToken(), QStringLiteral("nel-file"));
        EXPECT_EQ(store.keyringState(), State::keptOutside);
        EXPECT_EQ(transcript.taken(), (std::vector { State::waitingForUnlock, State::keptOutside }));
        EXPECT_EQ(service->calls.count(QStringLiteral("prompt")), 1) << service->calls.join(u' ').toStdString();
    }
    // The next launch: its one prompt is dismissed again, and the token is read from the file.
    AuthTokenStore relaunched([both] { return both; });
    EXPECT_EQ(relaunched.authToken(), QStringLiteral("nel-file"));
    EXPECT_EQ(relaunched.authToken(), QStringLiteral("nel-file"));
    EXPECT_EQ(service->calls.count(QStringLiteral("prompt")), 2);
}

// A store that holds every call while its unlock prompt is open, as the Secret Service does.
class PromptingSecretStore final : public SecretStore {
public:
    bool isAvailable() const override { return true; }
    QString describe() const override { return QStringLiteral("prompting"); }
    bool needsUnlock(const QString&, const QString&, bool) override { return locked && m_prompt.isOpen(); }
    ReadResult read(const QString&, const QString&) override
    {
        waitForAnswer();
        return { ReadStatus::found, "sbloccato", {} };
    }
    bool write(const QString&, const QString&, const QByteArray&, QString*) override
    {
        waitForAnswer();
        return true;
    }
    bool remove(const QString&, const QString&) override
    {
        waitForAnswer();
        return true;
    }
    void answer() { m_prompt.answer(); }
    bool locked = false; // says it needs an unlock while the prompt is open, as a locked keyring does

private:
    void waitForAnswer() { m_prompt.waitForAnswer(); }
    HeldPrompt m_prompt;
};

// The prompt is answered only by this (main) thread: a main thread that waited on the store would never
// get to answer it.
TEST(AuthTokenStore, AnUnlockPromptNeverHoldsTheMainThread)
{
    ASSERT_TRUE(isMainThread());
    auto prompting = std::make_shared<PromptingSecretStore>();
    AuthTokenStore store([prompting] { return prompting; });
    EXPECT_EQ(store.authToken(), std::nullopt) << "answered while the prompt is open";
    prompting->answer();
    store.drain();
    EXPECT_EQ(store.authToken(), QStringLiteral("sbloccato"));

    // A sign-out while the prompt is open: signed out at once, the item removed once it is answered.
    auto again = std::make_shared<PromptingSecretStore>();
    AuthTokenStore signedOut([again] { return again; });
    signedOut.deleteAuthToken();
    EXPECT_EQ(signedOut.authToken(), std::nullopt);
    again->answer();
    signedOut.drain();
}

// While the unlock prompt is open the store says so, and readers answer at once instead of queueing behind
// the prompt.
TEST(AuthTokenStore, WhileTheUnlockPromptIsOpenTheStateSaysSoAndReadersDoNotWait)
{
    using State = AuthTokenStore::KeyringState;
    auto prompting = std::make_shared<PromptingSecretStore>();
    prompting->locked = true;
    AuthTokenStore store([prompting] { return prompting; });
    StateTranscript transcript;
    transcript.listen(store);
    std::optional<QString> first;
    std::thread launch([&] { first = store.authToken(); });
    const QDeadlineTimer deadline(peerDeadline);
    while (store.keyringState() != State::waitingForUnlock && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(store.keyringState(), State::waitingForUnlock);
    std::optional<QString> other = QStringLiteral("not answered");
    std::thread([&] { other = store.authToken(); }).join();
    EXPECT_EQ(other, std::nullopt) << "a reader waited behind the prompt";
    EXPECT_EQ(store.authToken(), std::nullopt);
    prompting->answer();
    launch.join();
    EXPECT_EQ(first, QStringLiteral("sbloccato"));
    EXPECT_EQ(store.keyringState(), State::ready);
    EXPECT_EQ(transcript.taken(), (std::vector { State::waitingForUnlock, State::ready }));
}

// A Secret Service that answers but refuses the write (no login collection, locked): the token goes to
// the owner-only file, and the log says so; a read the service cannot answer is asked again later.
TEST(FallbackSecretStore, ARefusedWriteGoesToTheOwnerOnlyFileAndALockedReadIsAskedAgain)
{
    const QString folder = testHome() + QStringLiteral("/fallback-") + QUuid::createUuid().toString(QUuid::Id128);
    auto service = std::make_shared<FakeSecretStore>();
    auto file = std::make_shared<OwnerOnlyFileSecretStore>(folder);
    auto both = std::make_shared<FallbackSecretStore>(service, file);
    service->refuseWrites = true;
    {
        const LogMark mark;
        AuthTokenStore store([both] { return both; });
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("nel-file"))) << "signing in is impossible";
        EXPECT_TRUE(mark.since().contains(QStringLiteral("ha rifiutato il salvataggio (refused)")))
            << mark.since().toStdString();
    }
    EXPECT_EQ(file->read(AuthTokenStore::service, AuthTokenStore::account).data, QByteArray("nel-file"));
    EXPECT_EQ(AuthTokenStore([both] { return both; }).authToken(), QStringLiteral("nel-file"));

    // Once the service takes writes again, the token lives there alone.
    service->refuseWrites = false;
    ASSERT_TRUE(AuthTokenStore([both] { return both; }).saveAuthToken(QStringLiteral("nel-servizio")));
    EXPECT_EQ(file->read(AuthTokenStore::service, AuthTokenStore::account).status, SecretStore::ReadStatus::notFound);

    // Locked: not "no token" for the rest of the run, but asked again at the next read.
    service->failReads = true;
    AuthTokenStore store([both] { return both; });
    EXPECT_EQ(store.authToken(), std::nullopt);
    service->failReads = false;
    EXPECT_EQ(store.authToken(), QStringLiteral("nel-servizio"));

    store.deleteAuthToken();
    store.drain();
    EXPECT_TRUE(service->items.isEmpty());
}

// The desktop's Secret Service, real: a private session bus with gnome-keyring-daemon on it.
TEST(SecretServiceStore, KeepsTheTokenInARealKeyring)
{
    for (const char* program : { "dbus-daemon", "gnome-keyring-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    ASSERT_TRUE(bus.waitForStarted(int(peerDeadline.count())));
    ASSERT_TRUE(bus.waitForReadyRead(int(peerDeadline.count()))) << "the bus printed no address";
    const QByteArray address = bus.readLine().trimmed();
    const QByteArray previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The process's bus address goes back however the test ends.
    const std::shared_ptr<void> restoreAddress(nullptr, [previousAddress](void*) {
        if (previousAddress.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress);
    });

    QProcess keyring;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    keyring.setProcessEnvironment(env);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
        { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
    ASSERT_TRUE(keyring.waitForStarted(int(peerDeadline.count())));
    keyring.write("password-di-prova");
    keyring.waitForBytesWritten(int(peerDeadline.count()));
    keyring.closeWriteChannel();

    // Ready when the unlocked login keyring is on disk and the service answers a session on the bus.
    const QString loginKeyring = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/keyrings/login.keyring");
    const QDeadlineTimer deadline(peerDeadline);
    while (!QFile::exists(loginKeyring) && !deadline.hasExpired() && keyring.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(loginKeyring)) << "the keyring daemon made no login keyring";
    std::shared_ptr<SecretStore> service;
    QString reason;
    while (!service && !deadline.hasExpired() && keyring.state() == QProcess::Running) {
        service = LinuxFacilities::makeSecretServiceStore(&reason);
        if (!service)
            QThread::msleep(100);
    }
    ASSERT_TRUE(service) << reason.toStdString();
    // The unlocked login collection appears a moment after the service answers: ready when a write succeeds.
    QString writeError;
    while (
        !service->write(QStringLiteral("probe"), QStringLiteral("probe"), "1", &writeError) && !deadline.hasExpired())
        QThread::msleep(100);
    ASSERT_TRUE(service->remove(QStringLiteral("probe"), QStringLiteral("probe"))) << writeError.toStdString();
    {
        const LogMark mark;
        AuthTokenStore store([service] { return service; });
        EXPECT_EQ(store.authToken(), std::nullopt);
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("nel-portachiavi"))) << mark.since().toStdString();
        ASSERT_TRUE(store.saveAuthToken(QStringLiteral("nel-portachiavi-2")));
    }
    EXPECT_EQ(AuthTokenStore([service] { return service; }).authToken(), QStringLiteral("nel-portachiavi-2"));
    AuthTokenStore([service] { return service; }).deleteAuthToken();
    EXPECT_EQ(AuthTokenStore([service] { return service; }).authToken(), std::nullopt);

    keyring.terminate();
    keyring.waitForFinished(10000);
    bus.terminate();
    bus.waitForFinished(10000);
    // Without a bus there is no Secret Service, and the reason says so.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"))) {
        EXPECT_FALSE(LinuxFacilities::makeSecretServiceStore(&reason));
        EXPECT_FALSE(reason.isEmpty());
    }
}

} // namespace
