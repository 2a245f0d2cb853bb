// Two accounts on one machine: the names the account page and the name prompt store never reach the
// other account, nor a signed-out greeting.
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"
#include "settings/AccountProfile.h"
#include "support/BackendProcess.h"
#include "support/FakeSecretStore.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Pumps the event loop in slices of up to 20 ms, because the session's answers reach the test
// through callbacks that need it. The condition is tested before the deadline on each round, so an
// answer that arrives in the last slice still counts.
bool settle(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(peerDeadline);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class AccountNamesTwoAccountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        AuthSession::Collaborators c;
        // The session gets plain pointers to the fixture's token store and defaults. Both are
        // declared before the session, so they are destroyed after it.
        c.tokens = &tokens;
        c.defaults = &defaults;
        const QUrl base(backend.baseUrl().toString() + QStringLiteral("/api/auth"));
        c.authBase = base;
        session = std::make_unique<AuthSession>(std::move(c));
    }
    void TearDown() override { session->drainWorker(); }

    // Returns only once the callback has run and the session's user has an id. The names are filed
    // per account, so a test that saved or read them before the id was there would not be looking
    // at this account's own names.
    void logIn(const QString& email)
    {
        bool finished = false;
        bool ok = false;
        session->logIn(AuthSession::WelcomeKind::returning, email, QStringLiteral("segreto123"), [&](bool result) {
            // The result is stored before the flag, since the wait ends on the flag alone.
            ok = result;
            finished = true;
        });
        ASSERT_TRUE(settle([&] { return finished; }));
        ASSERT_TRUE(ok) << session->errorMessage().value_or(QString()).toStdString();
        ASSERT_TRUE(session->user() && !session->user()->id.isEmpty());
    }

    void signOut()
    {
        bool finished = false;
        session->signOut([&] { finished = true; });
        ASSERT_TRUE(settle([&] { return finished; }));
    }

    BackendProcess backend;
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    // The lambda copies the secrets pointer while the members are being initialised, so the
    // secrets must stay declared above the token store.
    AuthTokenStore tokens { [s = secrets] { return s; } };
    std::unique_ptr<AuthSession> session;
};

TEST_F(AccountNamesTwoAccountsTest, OneAccountsNamesNeverReachTheNextAccountNorASignedOutGreeting)
{
    ASSERT_FALSE(backend.signUp(QStringLiteral("anna.rossi@example.com")).isEmpty());
    ASSERT_FALSE(backend.signUp(QStringLiteral("bruno.verdi@example.com")).isEmpty());

    logIn(QStringLiteral("anna.rossi@example.com"));
    EXPECT_EQ(AccountProfile::saveNames(QStringLiteral("Annalisa"), QStringLiteral("Rossi"), defaults),
        QStringLiteral("Annalisa Rossi"));
    // The name was saved through the page's function, not through the session. The session sees it
    // at once because both work on the same defaults.
    EXPECT_EQ(session->firstName(), QStringLiteral("Annalisa"));

    signOut();
    EXPECT_EQ(session->firstName(), std::nullopt) << "the signed-out home greets nobody";
    EXPECT_EQ(AccountProfile::loadNames(defaults), AccountProfile::Names {});

    logIn(QStringLiteral("bruno.verdi@example.com"));
    // No name was saved for this account and sign-up was given only its address, so this greeting
    // cannot come from the stored names, which the next check wants empty.
    EXPECT_EQ(session->firstName(), QStringLiteral("Bruno"));
    EXPECT_EQ(AccountProfile::loadNames(defaults), AccountProfile::Names {})
        << "the account page shows (and would send) nothing of the other account";

    // A plain name left by an earlier version while an account was signed in goes with the sign-out.
    writeSetting(defaults, SettingsKeys::accountFirstName, QStringLiteral("Annalisa"));
    signOut();
    EXPECT_EQ(session->firstName(), std::nullopt);

    // Back to the first account: its own names are still there.
    logIn(QStringLiteral("anna.rossi@example.com"));
    EXPECT_EQ(session->firstName(), QStringLiteral("Annalisa"));
    EXPECT_EQ(AccountProfile::loadNames(defaults).last, QStringLiteral("Rossi"));
}

TEST_F(AccountNamesTwoAccountsTest, ANameTypedSignedOutMovesIntoTheAccountOfTheBrowserSignIn)
{
    const QString token = backend.signUp(QStringLiteral("carla@example.com"));
    ASSERT_FALSE(token.isEmpty());
    bool saved = false;
    session->saveName(QStringLiteral("Carlotta"), [&] { saved = true; });
    // Checked without pumping events: signed out, the save has to call back before it returns.
    ASSERT_TRUE(saved);
    // Empty means no answer yet, which keeps a refused sign-in (false) apart from one still on its
    // way.
    std::optional<bool> completed;
    session->completeSignIn(token, QStringLiteral("carla@example.com"), [&](bool ok) { completed = ok; });
    ASSERT_TRUE(settle([&] { return completed.has_value(); }));
    ASSERT_TRUE(*completed);
    // The return link stands in with the e-mail; the name lands in the account's own scope once the
    // server's answer brings it.
    ASSERT_TRUE(settle([&] { return session->user() && !session->user()->id.isEmpty(); }));
    EXPECT_EQ(session->firstName(), QStringLiteral("Carlotta"));
    // The key is worked out from the defaults as they are now, so it is asked for only after the
    // wait for the user's id.
    EXPECT_EQ(
        defaults.stringValue(perAccountKey(SettingsKeys::accountFirstName.name(), defaults)), QStringLiteral("Carlotta"));
    // The name is moved, not copied: under the plain key it would be there for whoever signs in
    // next.
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::accountFirstName.name()));
}

} // namespace
