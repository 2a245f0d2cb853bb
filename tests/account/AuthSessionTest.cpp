#include "core/SettingsKeys.h"
#include "account/AuthSession.h"
#include "account/AccountSyncedData.h"
#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "platform/FallbackSecretStore.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "support/BackendProcess.h"
#include "support/FakeSecretStore.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>

#include <httplib.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace {

// Declared ahead because completeSignIn, just below, already calls it.
bool waitFor(const std::function<bool()>& condition);

// The browser sign-in's return, waited for; whether it completed.
bool completeSignIn(AuthSession& session, const QString& token, const QString& email)
{
    // Empty means "not answered yet", which a plain bool could not tell apart from "answered
    // false".
    std::optional<bool> completed;
    session.completeSignIn(token, email, [&completed](bool ok) { completed = ok; });
    // On a timeout the && stops before the empty optional is dereferenced, so a missing answer and
    // a refused sign-in both return false.
    return waitFor([&completed] { return completed.has_value(); }) && *completed;
}

// Polls on the calling thread. The condition is tested before the deadline, so one that already
// holds returns true at once without handling any event.
bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(peerDeadline);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Calls and signals queued for this thread run only while events are processed. A wait
        // that merely slept would never see them and would run into the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this short sleep keeps the
        // loop from spinning.
        QThread::msleep(2);
    }
    return true;
}

// A session on its own token store, defaults file and backend, counting the account changes and sign-outs.
class AuthSessionTest : public ::testing::Test {
protected:
    // The order matters: the backend must be running before its base URL is read, and the language
    // is set to English because the tests compare error messages in that language.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        setAppLanguage(QStringLiteral("en"));
        session = makeSession(QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth")));
        // Connected here and not in makeSession, so the count covers the fixture's own session
        // alone.
        QObject::connect(session.get(), &AuthSession::loggedOut, [this] { ++loggedOut; });
    }
    void TearDown() override
    {
        // TearDown also runs when the ASSERT in SetUp failed, and then session is still null.
        // Draining comes before the members are destroyed, because scopes and users, which the
        // accountChanged handler fills, are declared after session and so go first.
        if (session)
            session->drainWorker();
        setAppLanguage(QStringLiteral("it"));
    }

    std::unique_ptr<AuthSession> makeSession(const QUrl& base)
    {
        AuthSession::Collaborators c;
        c.tokens = &tokens;
        c.defaults = &defaults;
        c.authBase = base;
        // The fixture keeps its own share of this object and reads the switch count from it
        // through identitySwitches.
        c.syncedData = syncedData;
        auto made = std::make_unique<AuthSession>(std::move(c));
        QObject::connect(made.get(), &AuthSession::accountChanged, [this] {
            // The scope is worked out from the defaults at the moment of the signal, so a recorded
            // scope shows what was already stored when the change was announced.
            scopes << currentAccountScope(defaults);
            // This reads the fixture's session, not the one being made. The pointer is null until
            // SetUp has assigned it, and a change announced before then is recorded as no user.
            users.push_back(session ? session->user() : std::nullopt);
        });
        return made;
    }

    // A new account on the backend; returns its token.
    QString createAccount(const QString& email, const QString& password = QStringLiteral("segreto123"))
    {
        bool ok = false;
        // An in-memory token store, apart from the fixture's: signing up here neither writes to
        // secrets nor adds to scopes and users.
        AuthTokenStore scratch;
        AuthSession::Collaborators c;
        c.tokens = &scratch;
        c.defaults = &scratchDefaults;
        const QUrl base(backend.baseUrl().toString() + QStringLiteral("/api/auth"));
        c.authBase = base;
        AuthSession creator(std::move(c));
        bool finished = false;
        creator.signUp(AuthSession::WelcomeKind::newUser, email, password, [&](bool result) {
            ok = result;
            finished = true;
        });
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. After a failure the caller may get an empty token.
        EXPECT_TRUE(waitFor([&] { return finished; }));
        EXPECT_TRUE(ok) << creator.errorMessage().value_or(QString()).toStdString();
        return scratch.authToken().value_or(QString());
    }

    static QString freshFile(const char* name)
    {
        // The random part gives every call a new path, so no test reads settings left by another:
        // "session-defaults-", then 32 hex digits, then ".json".
        return testHome() + QLatin1Char('/') + QLatin1String(name) + QUuid::createUuid().toString(QUuid::Id128)
            + QStringLiteral(".json");
    }

    BackendProcess backend;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    // Members are initialised in declaration order, so secrets has to stand above this line. The
    // lambda holds its own share of the same fake, which lets a test change items or refuseWrites
    // and have the store meet the change.
    AuthTokenStore tokens { [s = secrets] { return s; } };
    UserDefaults defaults { freshFile("session-defaults-") };
    UserDefaults scratchDefaults { freshFile("scratch-defaults-") };
    // Declared after tokens and defaults, to which it holds plain pointers, so that it is
    // destroyed before them.
    std::unique_ptr<AuthSession> session;
    // Each account change as it happened: a fast backend may answer before the test looks.
    QStringList scopes;
    std::vector<std::optional<AuthUser>> users;
    // Counts the identity switches the session announces; the rest goes on at once.
    struct CountingSyncedData final : AccountSyncedData {
        int switches = 0;
        void beginIdentitySwitch() override { ++switches; }
        void pushBeforeSignOut(std::function<void()> done) override { done(); }
        void deleteServerData(const QString&, std::function<void()> done) override { done(); }
    };
    std::shared_ptr<CountingSyncedData> syncedData = std::make_shared<CountingSyncedData>();
    // Bound once to the counter inside syncedData. Giving syncedData another object later would
    // leave this reference on the old one.
    int& identitySwitches = syncedData->switches;
    // The handler is connected without a receiver object, so it runs in whichever thread emits the
    // signal; hence the atomic.
    std::atomic<int> loggedOut { 0 };
};

TEST_F(AuthSessionTest, LaunchWithoutATokenSendsNothingAndStaysSignedOut)
{
    bool done = false;
    session->restoreAtLaunch([&] { done = true; });
    // The checks below would also pass before the restore had done anything, so they wait for its
    // callback.
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_TRUE(scopes.isEmpty());
}

TEST_F(AuthSessionTest, LaunchWithAStoredTokenBecomesTheServersUser)
{
    const QString token = createAccount(QStringLiteral("elena@example.com"));
    // Put straight into the fake under service, slash, account, and not saved through tokens, so
    // the token store has to read it as it would after a relaunch.
    secrets->items.insert(QStringLiteral("com.orlenz.wordfallen/authToken"), token.toUtf8());
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("elena@example.com"));
    bool done = false;
    session->restoreAtLaunch([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The provisional user has an empty id, so a non-empty one shows that the server's answer has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return session->user() && !session->user()->id.isEmpty(); }));
    ASSERT_FALSE(users.empty());
    EXPECT_EQ(users.front(), AuthUser::provisional(QStringLiteral("elena@example.com")));
    EXPECT_EQ(defaults.stringValue(SettingsKeys::authUserId.name()), session->user()->id);
    EXPECT_EQ(scopes.size(), 2) << "the provisional user, then the server's";
    EXPECT_EQ(scopes.last(), accountScope(session->user()->id, QStringLiteral("elena@example.com")));
    EXPECT_EQ(identitySwitches, 0) << "the launch restore does not switch identities";
}

TEST_F(AuthSessionTest, ARevokedTokenEndsTheSessionAtTheNextGetMe)
{
    const QString token = createAccount(QStringLiteral("piero@example.com"));
    ASSERT_TRUE(completeSignIn(*session, token, QStringLiteral("piero@example.com")));
    ASSERT_TRUE(waitFor([&] { return session->user() && !session->user()->id.isEmpty(); }));
    // The backend revokes it (another device signed this token out).
    HttpRequest logout;
    logout.method = "POST";
    logout.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/logout"));
    logout.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    // Sent outside the session, which therefore still holds the token and believes itself signed
    // in. Only the 204 makes the next GET me a test of revocation.
    ASSERT_EQ(HttpClient::perform(logout).response.status, 204);

    bool done = false;
    session->fetchMe([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_EQ(tokens.authToken(), std::nullopt);
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::authEmail.name()));
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::authUserId.name()));
    EXPECT_EQ(loggedOut.load(), 1);
    // With both the e-mail and the id gone from the defaults, the scope falls back to the
    // anonymous one.
    EXPECT_EQ(scopes.last(), QStringLiteral("anon"));
}

TEST_F(AuthSessionTest, BrowserSignInsGreetNewThenReturningAndMoveFromEmailToIdScope)
{
    const QString first = createAccount(QStringLiteral("marta@example.com"));
    ASSERT_TRUE(completeSignIn(*session, first, QStringLiteral("marta@example.com")));
    EXPECT_EQ(session->welcomeKind(), AuthSession::WelcomeKind::newUser);
    ASSERT_TRUE(waitFor([&] { return session->user() && !session->user()->id.isEmpty(); }));
    // Built only now because the second scope needs the id the server gave. Comparing whole lists
    // also catches an extra or repeated account change.
    const QStringList expected { accountScope(std::nullopt, QStringLiteral("marta@example.com")),
        accountScope(session->user()->id, QStringLiteral("marta@example.com")) };
    EXPECT_EQ(scopes, expected) << "the e-mail scope first, then the id's";
    EXPECT_TRUE(defaults.boolValue(SettingsKeys::hasAuthedBefore.name()));

    bool signedOut = false;
    session->signOut([&] { signedOut = true; });
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_EQ(session->welcomeKind(), AuthSession::WelcomeKind::newUser) << "kept after a sign-out";
    EXPECT_TRUE(defaults.boolValue(SettingsKeys::hasAuthedBefore.name()));
    EXPECT_EQ(loggedOut.load(), 1);
    EXPECT_FALSE(session->busy());

    const QString second = createAccount(QStringLiteral("marta2@example.com"));
    ASSERT_TRUE(completeSignIn(*session, second, QStringLiteral("marta2@example.com")));
    // The hasAuthedBefore flag outlived the sign-out, so even a different account is greeted as
    // returning.
    EXPECT_EQ(session->welcomeKind(), AuthSession::WelcomeKind::returning);
    ASSERT_TRUE(waitFor([&] { return session->user() && !session->user()->id.isEmpty(); }));
    // Two sign-ins and one sign-out have happened by now. The lower bound leaves room for an
    // action that announces more than one switch.
    EXPECT_GE(identitySwitches, 3);
}

TEST_F(AuthSessionTest, EmailSignInAndSignUpReportFailuresAndKeepTheSession)
{
    bool finished = false;
    bool ok = true;
    session->signUp(AuthSession::WelcomeKind::newUser, QStringLiteral("nuova@example.com"),
        QStringLiteral("segreto123"), [&](bool result) {
            ok = result;
            finished = true;
        });
    // No events have been processed since the call, so busy must have been set by signUp itself,
    // before it returned.
    EXPECT_TRUE(session->busy());
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->welcomeKind(), AuthSession::WelcomeKind::newUser);
    ASSERT_TRUE(session->user());
    // No second wait here: unlike the browser sign-in, a sign-up already has the server's id when
    // its callback runs.
    EXPECT_FALSE(session->user()->id.isEmpty());
    const auto signedIn = session->user();
    const auto token = tokens.authToken();

    finished = false;
    session->logIn(AuthSession::WelcomeKind::returning, QStringLiteral("nuova@example.com"),
        QStringLiteral("sbagliata"), [&](bool result) {
            ok = result;
            finished = true;
        });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // ok was still true from the sign-up, so false can only come from this callback.
    EXPECT_FALSE(ok);
    EXPECT_EQ(session->errorMessage(), QStringLiteral("Wrong email or password."));
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->user(), signedIn);
    EXPECT_EQ(tokens.authToken(), token);

    finished = false;
    session->logIn(AuthSession::WelcomeKind::returning, QStringLiteral("nuova@example.com"),
        QStringLiteral("segreto123"), [&](bool result) {
            ok = result;
            finished = true;
        });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(ok);
    // The successful login also clears the message left by the failed one.
    EXPECT_EQ(session->errorMessage(), std::nullopt);
    EXPECT_EQ(session->welcomeKind(), AuthSession::WelcomeKind::returning);
    EXPECT_NE(tokens.authToken(), token);

    // Deletion: the account goes, the session ends.
    finished = false;
    session->deleteAccount([&](bool result) {
        ok = result;
        finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(session->user(), std::nullopt);
    finished = false;
    session->deleteAccount([&](bool result) {
        ok = result;
        finished = true;
    });
    // Deliberately no waitFor: no events run between the call and this check, so the callback must
    // have been called inside deleteAccount.
    ASSERT_TRUE(finished) << "without a token it answers at once";
    EXPECT_FALSE(ok);
    EXPECT_EQ(session->errorMessage(), std::nullopt);
}

// A sign-in whose token the keyring refuses must not look signed in: the user is told and stays out.
TEST_F(AuthSessionTest, ARefusedTokenSaveLeavesTheUserSignedOutAndSaysSo)
{
    const QString token = createAccount(QStringLiteral("rifiuto@example.com"));
    secrets->refuseWrites = true;
    const LogMark mark;
    EXPECT_FALSE(completeSignIn(*session, token, QStringLiteral("rifiuto@example.com")));
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::authEmail.name()));
    // The flag stays unset, so a refused attempt does not count as having signed in before.
    EXPECT_FALSE(defaults.boolValue(SettingsKeys::hasAuthedBefore.name()));
    ASSERT_TRUE(session->errorMessage());
    EXPECT_TRUE(session->errorMessage()->contains(QStringLiteral("could not be saved")))
        << session->errorMessage()->toStdString();
    // The log text is Italian although the app language is English here; only the message shown to
    // the user follows the language.
    EXPECT_TRUE(mark.since().contains(QStringLiteral("auth keychain: salvataggio token fallito")));

    bool finished = false;
    bool ok = true;
    // The password is the right one, so the failure comes from saving the token and not from the
    // server's answer.
    session->logIn(AuthSession::WelcomeKind::returning, QStringLiteral("rifiuto@example.com"),
        QStringLiteral("segreto123"), [&](bool result) {
            ok = result;
            finished = true;
        });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(session->user(), std::nullopt);
    EXPECT_EQ(tokens.authToken(), std::nullopt);
    EXPECT_TRUE(session->errorMessage()->contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(scopes.isEmpty()) << "no account change happened";
}

// A sign-in whose keyring prompt is dismissed completes all the same (the token goes to the owner-only file
// behind the keyring), and the session says where the sign-in is kept.
TEST_F(AuthSessionTest, ASignInWhoseKeyringPromptIsDismissedCompletesAndSaysSo)
{
    const QString token = createAccount(QStringLiteral("portachiavi@example.com"));
    const QString folder = testHome() + QStringLiteral("/locked-") + QUuid::createUuid().toString(QUuid::Id128);
    auto keyring = std::make_shared<FakeSecretStore>();
    keyring->locked = true;
    // The keyring is tried first and the file stands behind it. With the fake locked and its
    // prompt not answered, the write ends in the file.
    auto both = std::make_shared<FallbackSecretStore>(keyring, std::make_shared<OwnerOnlyFileSecretStore>(folder));
    AuthTokenStore lockedTokens([both] { return both; });
    AuthSession::Collaborators c;
    c.tokens = &lockedTokens;
    c.defaults = &defaults;
    const QUrl base(backend.baseUrl().toString() + QStringLiteral("/api/auth"));
    c.authBase = base;
    AuthSession locked(std::move(c));
    // Set up before the sign-in so that no change of the notice is missed.
    QSignalSpy noticeChanges(&locked, &AuthSession::keyringNoticeChanged);
    EXPECT_EQ(locked.keyringNotice(), std::nullopt);
    ASSERT_TRUE(completeSignIn(locked, token, QStringLiteral("portachiavi@example.com"))) << "the sign-in is lost";
    ASSERT_TRUE(locked.user());
    EXPECT_EQ(locked.errorMessage(), std::nullopt);
    // The notice may follow the sign-in's completion, so both the value and its signal are waited
    // for.
    ASSERT_TRUE(waitFor([&] { return locked.keyringNotice().has_value() && noticeChanges.size() >= 1; }));
    EXPECT_EQ(*locked.keyringNotice(),
        QStringLiteral("The keyring stayed locked: your sign-in is kept in a file only your user can read."));
    EXPECT_EQ(lockedTokens.authToken(), token);
    // Counted after the read above as well: saving and then reading the token share a single
    // prompt.
    EXPECT_EQ(keyring->calls.count(QStringLiteral("prompt")), 1);
    locked.drainWorker();
}

// GET me answers late, after the user signed out: the old reply must not sign anyone back in.
TEST(AuthSessionStale, AGetMeReplyForAnEarlierTokenIsDropped)
{
    StandInServer server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.get("/api/auth/me", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        // Holds the reply on the server's thread until the test sets release. The predicate covers
        // a spurious wake-up and a release that was set before the wait began.
        released.wait(lock, [&] { return release; });
        // A complete, valid user: if the session accepted this reply, the user and the stored id
        // would show it.
        respondJson(response, R"({"user":{"id":"vecchio","email":"vecchio@example.com","name":"Vecchio"}})");
    });
    server.post(
        "/api/auth/logout", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    ASSERT_TRUE(server.start());
    AuthTokenStore tokens;
    UserDefaults defaults(
        testHome() + QStringLiteral("/stale-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json"));
    AuthSession::Collaborators c;
    c.tokens = &tokens;
    c.defaults = &defaults;
    const QUrl base(server.baseUrl() + QStringLiteral("/api/auth"));
    c.authBase = base;
    AuthSession session(std::move(c));

    // Completes while GET me is still held, so the sign-in does not wait for the server's user.
    ASSERT_TRUE(completeSignIn(session, QStringLiteral("vecchio-token"), QStringLiteral("vecchio@example.com")));
    // The sign-out's logout waits behind the pending GET me on the session's queue: let it finish first.
    const LogMark mark;
    session.clearLocalSession();
    {
        // release changes under the mutex the handler waits with, so the handler cannot miss it
        // between testing the flag and going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // Must come after the release: draining earlier would wait for a request the server is still
    // holding.
    session.drainWorker();
    // The log line proves that the late reply arrived and was dropped. Without this wait the
    // checks below could pass simply because it had not been handled yet.
    ASSERT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("risposta di GET me scartata")); }))
        << mark.since().toStdString();
    EXPECT_EQ(session.user(), std::nullopt);
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::authUserId.name()));
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::authEmail.name()));
}

} // namespace
