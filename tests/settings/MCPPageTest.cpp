/*
 * Checks the page that shows which assistants are connected, from the row captions up to reading,
 * uploading and revoking. The row state is a plain function of the assistant and the status, so
 * the first test needs no page. The others script the roles in PageSetUp, let it build the host,
 * and make a page, which then reads the status without being asked. They pump the event loop until
 * the result shows, and data shared with the scripted callbacks is locked or atomic.
 */
#include "core/SettingsKeys.h"
#include "settings/MCPPage.h"

#include "account/AuthSession.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "support/FakeSettingsRoles.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ConnectorsClient::MCPClient;
using ConnectorsClient::MCPConnectKind;
using ConnectorsClient::MCPStatus;

// The rows under test depend on the client list, so the other fields keep the same values
// throughout.
MCPStatus withClients(QList<MCPClient> clients)
{
    return { true, std::nullopt, 0, 0, std::move(clients) };
}

TEST(MCPPageRows, ConnectedSiblingOrNothing)
{
    EXPECT_EQ(MCPPage::rowState(MCPConnectKind::claude, std::nullopt).caption,
        QStringLiteral("Lascia che Claude legga le tue dettature e statistiche."));
    // "Claude Desktop" counts as Claude itself. "Claude Code" below is only its sibling: the row
    // stays unconnected and the caption names the sibling instead. The empty last field is what
    // gives "no access yet".
    const auto desktop = MCPPage::rowState(MCPConnectKind::claude,
        withClients({ MCPClient { QStringLiteral("1"), QStringLiteral("Claude Desktop"), 1, {} } }));
    EXPECT_TRUE(desktop.connected);
    EXPECT_EQ(desktop.caption, QStringLiteral("Collegato. Nessun accesso ancora."));
    const auto code = MCPPage::rowState(MCPConnectKind::claude,
        withClients({ MCPClient { QStringLiteral("1"), QStringLiteral("Claude Code"), 1, {} } }));
    EXPECT_FALSE(code.connected);
    EXPECT_EQ(code.caption, QStringLiteral("Quenvale è collegato a Claude Code, non ancora a Claude."));
    // The screenshot mode's sample: both rows show their sibling.
    EXPECT_EQ(MCPPage::rowState(MCPConnectKind::chatgpt, MCPPage::demoStatus()).caption,
        QStringLiteral("Quenvale è collegato a Codex, non ancora a ChatGPT."));
    // Only the start of the text is checked; how the time itself is written is left open.
    EXPECT_TRUE(MCPPage::lastAccessText(1757865184000.0).startsWith(QStringLiteral("Ultimo accesso: ")));
}

// A session on its own settings file, and the page's roles as the test answers them, with a token.
struct PageSetUp {
    PageSetUp()
    {
        // The session is handed the address of this object's defaults, so the defaults are
        // declared before it and outlive it.
        collaborators.defaults = &defaults;
        session = std::make_unique<AuthSession>(collaborators);
    }
    // The host once the test scripted its roles.
    SettingsHost& host()
    {
        // Built on the first call and reused afterwards. The roles are shared pointers, so later
        // changes inside a script still take effect, while putting another script in the field
        // after this call would not reach the host.
        if (!made)
            made = std::make_unique<SettingsHost>(UserDefaults::standard(), Scheduler::main(),
                SettingsHost::Roles { .privacyData = privacyData, .mcp = mcp, .mcpGuide = guide });
        return *made;
    }
    QTemporaryDir folder;
    UserDefaults defaults { folder.path() + QStringLiteral("/defaults.json") };
    AuthSession::Collaborators collaborators;
    std::unique_ptr<AuthSession> session;
    std::shared_ptr<ScriptedSettingsMCP> mcp = std::make_shared<ScriptedSettingsMCP>();
    std::shared_ptr<RecordingMCPGuide> guide = std::make_shared<RecordingMCPGuide>();
    std::shared_ptr<ScriptedPrivacyData> privacyData = std::make_shared<ScriptedPrivacyData>();
    std::unique_ptr<SettingsHost> made;
};

TEST(MCPPage, StatusReadCopyAndGuide)
{
    PageSetUp setUp;
    setUp.mcp->read = [](const QString&) {
        return std::optional<MCPStatus>(
            withClients({ MCPClient { QStringLiteral("1"), QStringLiteral("ChatGPT"), 1, 2000 } }));
    };
    std::optional<MCPStatus> uploaded;
    std::mutex mutex;
    setUp.privacyData->upload = [&](const MCPStatus& status) {
        // The lock here and in the wait below lets the upload arrive on another thread than the
        // one that checks it.
        std::lock_guard lock(mutex);
        uploaded = status;
    };
    setUp.mcp->address = QStringLiteral("https://api.example/mcp");
    MCPPage page(setUp.host(), *setUp.session);
    QDeadlineTimer deadline(peerDeadline);
    // Waits for both effects of one reading, the status shown on the page and the same status
    // handed on for upload, without assuming which comes first.
    const auto done = [&] {
        std::lock_guard lock(mutex);
        return page.status().has_value() && uploaded.has_value();
    };
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done());
    EXPECT_TRUE(MCPPage::rowState(MCPConnectKind::chatgpt, page.status()).connected);
    page.copyConnectURL();
    EXPECT_EQ(setUp.mcp->copied, QStringLiteral("https://api.example/mcp"));
    EXPECT_TRUE(page.copied());
    page.presentGuide(MCPConnectKind::claude);
    EXPECT_EQ(setUp.guide->presented, MCPConnectKind::claude);
}

// The connected row's revoke ends the access of every token the assistant holds, then the page reads the
// status again and shows it no more.
TEST(MCPPage, RevokeEndsEachTokenOfTheAssistantAndReadsTheStatusAgain)
{
    PageSetUp setUp;
    std::mutex mutex;
    QStringList revoked;
    std::atomic<int> reads = 0;
    // Answers from what has been revoked so far. The first reading lists c3 as Codex, and c1 and
    // c2 as ChatGPT; once both have been ended, only c3 is left. With just one of them ended the
    // ChatGPT row would still be connected, so the wait below needs both.
    setUp.mcp->read = [&](const QString&) {
        ++reads;
        std::lock_guard lock(mutex);
        QList<MCPClient> clients { MCPClient { QStringLiteral("c3"), QStringLiteral("Codex"), 1, {} } };
        for (const QString& id : { QStringLiteral("c1"), QStringLiteral("c2") })
            if (!revoked.contains(id))
                clients.append(MCPClient { id, QStringLiteral("ChatGPT"), 1, 2000 });
        return std::optional<MCPStatus>(withClients(clients));
    };
    setUp.mcp->end = [&](const QString& token, const QString& clientId) {
        EXPECT_EQ(token, QStringLiteral("t"));
        std::lock_guard lock(mutex);
        revoked.append(clientId);
        return true;
    };
    MCPPage page(setUp.host(), *setUp.session);
    // One deadline covers both waits: the second has only the time that the first left over.
    QDeadlineTimer deadline(peerDeadline);
    while (!page.status() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(MCPPage::rowState(MCPConnectKind::chatgpt, page.status()).connected);
    page.revokeAccess(MCPConnectKind::chatgpt);
    while (MCPPage::rowState(MCPConnectKind::chatgpt, page.status()).connected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(MCPPage::rowState(MCPConnectKind::chatgpt, page.status()).connected);
    std::lock_guard lock(mutex);
    // The order in which the tokens are ended is not part of the check, but comparing lists
    // depends on order. A token ended twice would still fail, as the list would be longer.
    revoked.sort();
    EXPECT_EQ(revoked, (QStringList { QStringLiteral("c1"), QStringLiteral("c2") }))
        << "the other app keeps its access";
    // One reading when the page was made and at least one more after the revocation.
    EXPECT_GE(reads.load(), 2);
}

// The account changes while the status is on its way: the page shows nothing of the old account's
// status and sends none of its dictations.
TEST(MCPPage, AStatusForAnotherAccountIsDropped)
{
    PageSetUp setUp;
    setUp.mcp->read = [](const QString&) {
        // Written before the reply is returned, so the account has already changed when the page
        // takes the status in.
        writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("other-account"));
        return std::optional<MCPStatus>(
            withClients({ MCPClient { QStringLiteral("1"), QStringLiteral("ChatGPT"), 1, 2000 } }));
    };
    std::atomic<bool> uploaded = false;
    setUp.privacyData->upload = [&uploaded](const MCPStatus&) { uploaded = true; };
    // Set before the page exists, so that the message about the dropped reply cannot come ahead of
    // it.
    const LogMark mark;
    MCPPage page(setUp.host(), *setUp.session);
    QDeadlineTimer deadline(peerDeadline);
    const QString dropped = QStringLiteral("impostazioni: risposta di un altro account ignorata (stato MCP)");
    // The log line is the only sign to wait for: the status is empty both before the reply arrives
    // and after it was dropped, so an empty status alone would prove nothing.
    while (mark.linesWith(dropped).isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Removed before the assertion, which leaves the test when it fails and would otherwise keep
    // the other account's id in the process-wide store.
    removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
    ASSERT_FALSE(mark.linesWith(dropped).isEmpty()) << "the reply was not dropped";
    EXPECT_FALSE(page.status().has_value());
    EXPECT_FALSE(uploaded);
}

} // namespace
