/*
 * Drives the connectors page against a scripted backend and checks its captions, notes, counters
 * and stored settings. A page asks the script for a token and the list when it is made. The
 * requests run on the thread pool, so the tests pump the event loop until the page's state shows
 * that the reply was taken in. The script answers from the fixture's fields at the moment of each
 * call, so a test changes a field first and then triggers the request that should see it. Settings
 * go to the process-wide store, which the tests have to clear behind them.
 */
#include "core/SettingsKeys.h"
#include "settings/ConnectorsPage.h"

#include "account/AuthSession.h"
#include "connectors/ConnectorTerms.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "support/FakeSettingsRoles.h"
#include "support/TestEnvironment.h"

#include <QThreadPool>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using Connector = ConnectorsClient::Connector;

// The display name is the provider in capitals, so an expectation shows which of the two the page
// used: busy() gives "google" while the note says "GOOGLE".
Connector service(const QString& provider, bool connected, bool configured = true)
{
    return { provider, provider.toUpper(), connected, configured, std::nullopt, std::nullopt, std::nullopt, false };
}

// The condition is evaluated once more after the loop, so a change made by the last round of
// events counts even when the deadline has passed.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(peerDeadline);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// One session serves the whole process: it is made on the first call and never deleted. It keeps
// its own settings file, while the pages' hosts use the standard store, so a value written to one
// is not seen in the other.
AuthSession& signedInSession()
{
    static QTemporaryDir folder;
    static UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    static AuthSession* session = [] {
        AuthSession::Collaborators collaborators;
        collaborators.defaults = &defaults;
        auto* made = new AuthSession(collaborators);
        made->applyUser({ QStringLiteral("u-1"), QStringLiteral("giulia@example.com"), QStringLiteral("Giulia") });
        return made;
    }();
    return *session;
}

// Each step changes one field and keeps the earlier ones, so the order of the steps matters. At
// the end the connector is connected, has the account "acme" and needs a reconnect, and the
// expired permission wins over the "Collegato" captions. The provider becomes "google" on the way
// but the name stays "SLACK", which shows that the description follows the provider and the other
// captions the name.
TEST(ConnectorsPageCaptions, EachRuleInOrder)
{
    Connector c = service(QStringLiteral("slack"), false, false);
    EXPECT_EQ(ConnectorsPage::rowCaption(c),
        QStringLiteral("Non ancora disponibile: le credenziali di SLACK non sono configurate sul server."));
    c.configured = true;
    EXPECT_EQ(ConnectorsPage::rowCaption(c), QStringLiteral("Nomi di colleghi e canali del tuo workspace."));
    c.provider = QStringLiteral("google");
    EXPECT_EQ(ConnectorsPage::rowCaption(c), QStringLiteral("Nomi di chi partecipa alle tue riunioni, e i titoli."));
    c.connected = true;
    EXPECT_EQ(ConnectorsPage::rowCaption(c), QStringLiteral("Collegato. I nomi che trova entrano nella dettatura."));
    c.account = QStringLiteral("acme");
    EXPECT_EQ(
        ConnectorsPage::rowCaption(c), QStringLiteral("Collegato · acme. I nomi che trova entrano nella dettatura."));
    c.needsReconnect = true;
    EXPECT_EQ(ConnectorsPage::rowCaption(c), QStringLiteral("Il permesso è scaduto: ricollega SLACK."));
    EXPECT_EQ(ConnectorsPage::lastRefreshCaption(std::nullopt), std::nullopt);
}

class ConnectorsPageTest : public ::testing::Test {
protected:
    // The backend the fixture's fields answer for.
    std::shared_ptr<ScriptedSettingsConnectors> connectors()
    {
        auto s = std::make_shared<ScriptedSettingsConnectors>();
        s->tokenOf = [this] { return token; };
        s->listOf = [this](const QString&) {
            // Counted on a pool thread and read by the test, hence the atomic counter.
            ++lists;
            return std::optional<ConnectorsClient::ConnectorsResponse>({ listed, terms });
        };
        s->startOf = [this](const QString&, const QString&) { return started; };
        s->disconnectOf = [this](const QString&, const QString&) { return disconnects; };
        s->opened = [this](const QUrl& url) { opened = url; };
        s->refreshed = [this](bool) { ++refreshes; };
        return s;
    }
    // A page over those connectors, on a host that outlives it; the names are read again 10 ms after a refresh.
    std::unique_ptr<ConnectorsPage> makePage(std::shared_ptr<SettingsConnectors> backend = nullptr)
    {
        // The page keeps working with its host, so the host is stored in the fixture. The vector
        // holds pointers: adding a second host may move the pointers but not the hosts, and the
        // first page's reference stays valid.
        hosts.push_back(std::make_unique<SettingsHost>(UserDefaults::standard(), Scheduler::main(),
            SettingsHost::Roles { .connectors = backend ? std::move(backend) : connectors() }));
        return std::make_unique<ConnectorsPage>(*hosts.back(), signedInSession(), 10);
    }
    void TearDown() override
    {
        // The page's requests run on the shared pool and call back into this fixture: none may outlive it.
        QThreadPool::globalInstance()->waitForDone();
        // The store outlives the test, so a switch left off here would carry over into the next
        // one.
        removeSetting(UserDefaults::standard(), SettingsKeys::connectorBias);
    }

    std::optional<QString> token = QStringLiteral("t");
    QList<Connector> listed { service(QStringLiteral("google"), false), service(QStringLiteral("slack"), true) };
    qint64 terms = 12;
    std::atomic<int> lists = 0;
    // Either the address to open in the browser or the reason why the connection could not start.
    std::variant<QUrl, ConnectorsClient::Failure> started = QUrl(QStringLiteral("https://provider.example/x"));
    bool disconnects = true;
    std::optional<QUrl> opened;
    int refreshes = 0;
    std::vector<std::unique_ptr<SettingsHost>> hosts;
};

TEST_F(ConnectorsPageTest, ConnectingOpensTheBrowserAndAFailedStartSaysWhy)
{
    const auto made = makePage();
    ConnectorsPage& page = *made;
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(page.connectors().size(), 2);
    EXPECT_EQ(page.connectedCount(), 1);
    EXPECT_EQ(page.termsCount(), 12);

    page.beginConnect(listed[0]);
    // Read with no events in between: the page has to be busy as soon as beginConnect returns. The
    // later waits for "not busy" rely on this, or they could end before the request was made.
    EXPECT_EQ(page.busy(), QStringLiteral("google"));
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(page.note(), QStringLiteral("Autorizza GOOGLE nel browser, poi torna qui."));
    EXPECT_EQ(page.busy(), QStringLiteral("google")) << "busy until the browser comes back";
    // The program tells the page through its host that the browser came back: the list is read again.
    const int listsBefore = lists;
    Q_EMIT hosts.back()->connectorReturned();
    EXPECT_FALSE(page.busy());
    // The counter shows that a new request was made, and the loading flag that its reply was
    // handled. Neither is enough alone, as loading is also false before the request starts.
    ASSERT_TRUE(waitUntil([&] { return lists > listsBefore && !page.loading(); }));

    started = ConnectorsClient::Failure::notConfigured;
    page.beginConnect(listed[0]);
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_EQ(page.note(), QStringLiteral("GOOGLE non è ancora configurato lato server."));
    started = ConnectorsClient::Failure::network;
    page.beginConnect(listed[0]);
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_EQ(page.note(), QStringLiteral("Non sono riuscito ad aprire il collegamento. Riprova."));
}

TEST_F(ConnectorsPageTest, AFailedDisconnectIsReportedAndKeepsTheTerms)
{
    // A term is stored beforehand so that the two outcomes differ: it must survive the refused
    // disconnect and be gone after the successful one.
    writeSetting(UserDefaults::standard(), SettingsKeys::connectorTerms, QStringList { QStringLiteral("Zylo") });
    const auto made = makePage();
    ConnectorsPage& page = *made;
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    disconnects = false;
    page.disconnect(listed[1]);
    ASSERT_TRUE(waitUntil([&] { return page.note().has_value(); }));
    EXPECT_EQ(page.note(), QStringLiteral("Non sono riuscito a scollegare SLACK. Riprova."));
    EXPECT_EQ(ConnectorTerms::storedConnectorTerms(UserDefaults::standard()), QStringList { QStringLiteral("Zylo") });
    EXPECT_EQ(refreshes, 0);

    disconnects = true;
    // Set before the call, since the list read again after a successful disconnect comes from this
    // field and must then count no connected service.
    listed[1].connected = false;
    page.disconnect(listed[1]);
    // The note of the failed attempt is still showing, so the wait compares the text. Waiting for
    // just any note would end at once.
    ASSERT_TRUE(waitUntil([&] { return page.note() == QStringLiteral("SLACK scollegato."); }));
    EXPECT_TRUE(ConnectorTerms::storedConnectorTerms(UserDefaults::standard()).isEmpty());
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(waitUntil([&] { return !page.loading() && page.connectedCount() == 0; }));
}

TEST_F(ConnectorsPageTest, AReplyForAnotherAccountIsDropped)
{
    const auto made = makePage();
    ConnectorsPage& page = *made;
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    listed = { service(QStringLiteral("notion"), true) };
    // The account changes while the list is on its way.
    const auto switching = connectors();
    // The script changes the stored account id before it returns, so the reply belongs to an
    // account that is no longer the current one when the page receives it.
    switching->listOf = [this](const QString&) {
        writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("other-account"));
        return std::optional<ConnectorsClient::ConnectorsResponse>({ listed, 1 });
    };
    const auto madeOther = makePage(switching);
    ConnectorsPage& other = *madeOther;
    ASSERT_TRUE(waitUntil([&] { return !other.loading(); }));
    // The dropped reply held one connected service, so an empty list cannot be mistaken for an
    // empty answer. The wait above shows that loading ends all the same.
    EXPECT_TRUE(other.connectors().isEmpty());
    removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
}

TEST_F(ConnectorsPageTest, SignedOutNoRequestAndTheBiasSwitch)
{
    // Must come before the page is made, since the page asks for the token on construction.
    token.reset();
    const auto made = makePage();
    ConnectorsPage& page = *made;
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(lists, 0);
    token = QStringLiteral("t");
    page.setBias(false);
    // Compared as a stored value: a missing key would give an invalid QVariant, which is not equal
    // to false.
    EXPECT_EQ(UserDefaults::standard().object(SettingsKeys::connectorBias.name()), QVariant(false));
    EXPECT_EQ(refreshes, 0);
    page.setBias(true);
    EXPECT_EQ(refreshes, 1);
    page.refreshTerms();
    EXPECT_EQ(page.note(), QStringLiteral("Sto rileggendo i tuoi servizi collegati…"));
    // 1.5 s later (shortened here) the list is read again and the note goes.
    ASSERT_TRUE(waitUntil([&] { return !page.note().has_value() && lists >= 1; }));
}

} // namespace
