/*
 * Follows the notch card's texts from an agent state to what the card shows. summaryRequest turns
 * a state into a question for a summary, the coordinator sends it through a requester at most once
 * per event key and keeps the answer, and notchCardRender builds the final body, buttons, hint and
 * reply. The requester is replaced by one that answers at once and keeps its callbacks, so late
 * and repeated answers can be played by hand. The data-sharing test uses the real client over a
 * transport that sends nothing.
 */
#include "core/SettingsKeys.h"
#include "HudTestSupport.h"

#include "agent/bridge/AgentSummaryClient.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentSummaryCoordinator.h"
#include "agent/hud/ClientSummaryRequester.h"
#include "support/FakeAgentSummaryContext.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using Request = AgentSummaryRequest;
using Callback = std::function<void(const QString&)>;

// A requester that answers at once with a fixed text and keeps the callback for a later answer.
struct RecordingRequester final : AgentSummaryRequester {
    // Requests and callbacks are appended together, so the same index in both lists belongs to one
    // request.
    QList<Request> requests;
    QList<Callback> callbacks;
    QString first = QStringLiteral("locale");
    void request(const Request& request, Callback done) override
    {
        // The callback is stored before it is called, and the call happens inside request, so the
        // coordinator already has its first text when update returns. A test can call the stored
        // copy again to play a better or a late answer.
        requests.append(request);
        callbacks.append(done);
        done(first);
    }
};

// The empty option list matters: the request made from this state must carry no options at all.
const auto question = AgentHUDState::waitingQuestion("s", "r1", "l", "Quale cartella?", {});
const auto permissionState = AgentHUDState::waitingPermission("s", "r2", "l", "Bash", "ls", false, std::nullopt);
} // namespace

TEST(AgentNotchCardTest, SummaryRequests)
{
    // An empty detail falls back to the short text, while one with content replaces it.
    EXPECT_EQ(summaryRequest(AgentHUDState::done("s", "l", "dig", QString()))->text, "dig");
    EXPECT_EQ(summaryRequest(AgentHUDState::done("s", "l", "dig", QStringLiteral("det")))->text, "det");
    // An empty list of options becomes an absent value, not an empty list. The request is checked
    // through its fields, with the optional read directly, so a missing request is not reported as
    // an ordinary failure.
    const auto asked = summaryRequest(question);
    EXPECT_EQ(asked->kind, AgentSummaryKind::question);
    EXPECT_EQ(asked->options, std::nullopt);
    EXPECT_EQ(
        summaryRequest(AgentHUDState::waitingQuestion("s", "r", "l", "Q", { "a" }))->options, QStringList({ "a" }));
    const auto permission = summaryRequest(permissionState);
    EXPECT_EQ(permission->tool, "Bash");
    EXPECT_EQ(permission->text, "ls");
    EXPECT_EQ(permission->lang, std::nullopt);
    EXPECT_EQ(summaryRequest(AgentHUDState::working("s", "l")), std::nullopt);
    // A card exists as soon as a state is set, even the hidden one; hasCard does not say whether
    // anything is visible.
    EXPECT_FALSE(AgentNotchCardState().hasCard());
    AgentNotchCardState withHidden;
    withHidden.state = AgentHUDState::hidden();
    EXPECT_TRUE(withHidden.hasCard());
}

TEST(AgentNotchCardTest, CoordinatorAsksOncePerKeyAndIgnoresStaleAnswers)
{
    // The coordinator shares ownership of the requester, and the reference lets the test reach the
    // recorded callbacks afterwards.
    const auto recording = std::make_shared<RecordingRequester>();
    RecordingRequester& requester = *recording;
    AgentSummaryCoordinator coordinator(recording);
    QStringList updates;
    QObject::connect(&coordinator, &AgentSummaryCoordinator::updated,
        [&updates](const QString& text) { updates.append(text); });

    // The second update has the same key and asks nothing. The answer given during update is
    // available through text() but raises no signal; updated is for answers that change the text
    // later.
    coordinator.update(QStringLiteral("req:r1"), question);
    coordinator.update(QStringLiteral("req:r1"), question);
    EXPECT_EQ(coordinator.requests(), 1);
    EXPECT_EQ(coordinator.text(), QStringLiteral("locale"));
    EXPECT_TRUE(updates.isEmpty());

    // Repeating the current text is not a change and stays silent; only the different one is
    // announced.
    requester.callbacks.last()(QStringLiteral("locale"));
    EXPECT_TRUE(updates.isEmpty());
    requester.callbacks.last()(QStringLiteral("migliore"));
    EXPECT_EQ(updates, QStringList({ "migliore" }));

    // A working state has nothing to summarise, so the last key and its text stay in place. A
    // missing key changes nothing either, even with a state that could be asked about.
    coordinator.update(QStringLiteral("work"), AgentHUDState::working("s", "l"));
    EXPECT_EQ(coordinator.key(), QStringLiteral("req:r1"));
    EXPECT_EQ(coordinator.text(), QStringLiteral("migliore"));
    coordinator.update(std::nullopt, question);
    EXPECT_EQ(coordinator.requests(), 1);

    // A permission takes over the key and drops the old text, yet sends no request, although
    // summaryRequest can build one for it.
    coordinator.update(QStringLiteral("req:r2"), permissionState);
    EXPECT_EQ(coordinator.key(), QStringLiteral("req:r2"));
    EXPECT_EQ(coordinator.text(), std::nullopt);
    EXPECT_EQ(coordinator.requests(), 1);

    // This callback belongs to req:r1, which is no longer current. Accepting it would show the old
    // question's summary on the permission card.
    requester.callbacks.first()(QStringLiteral("tardi"));
    EXPECT_EQ(coordinator.text(), std::nullopt);
    EXPECT_EQ(updates.size(), 1);
}

// Card texts leave the machine only while the data-sharing choice allows it.
TEST(AgentNotchCardTest, SummariesStayLocalWithoutDataSharing)
{
    // Runs on a detached worker thread: it holds nothing of the test.
    struct SilentTransport final : AgentSummaryTransport {
        HttpResult perform(const HttpRequest&) const override { return {}; }
    };
    const auto shared = std::make_shared<AgentSummaryClient>(
        FakeAgentSummaryContext::make(QStringLiteral("token"), QStringLiteral("it")),
        std::make_shared<SilentTransport>());
    AgentSummaryClient& client = *shared;
    client.apiBaseURL = QStringLiteral("http://127.0.0.1:9");

    // The requester reads this variable by reference through the lambda, so changing it later
    // affects the same coordinator. It is declared first so that it outlives both.
    bool sharing = false;
    AgentSummaryCoordinator coordinator(
        std::make_shared<ClientSummaryRequester>(shared, [&sharing] { return sharing; }));
    // Without sharing the client makes no request and the card's own question serves as its text.
    coordinator.update(QStringLiteral("req:r1"), question);
    EXPECT_EQ(client.networkRequests(), 0);
    EXPECT_EQ(coordinator.text(), QStringLiteral("Quale cartella?"));

    // The program's requester follows the choice in the settings store it was handed.
    QTemporaryDir settings;
    // The store lives in a temporary folder, so the standard settings are not touched; the folder
    // is declared first and is therefore removed after the store is gone.
    UserDefaults store(settings.filePath(QStringLiteral("defaults.json")));
    const ClientSummaryRequester stored(shared, store);
    EXPECT_TRUE(stored.sharingAllowed()) << "on by default";
    // The choice is written after the requester was built, so the checks fail if it keeps the
    // value it saw at construction.
    writeSetting(store, SettingsKeys::shareWordsEnabled, false);
    EXPECT_FALSE(stored.sharingAllowed());
    writeSetting(store, SettingsKeys::shareWordsEnabled, true);
    EXPECT_TRUE(stored.sharingAllowed());

    // A new key is needed here, since req:r1 has already been asked and would not be sent again
    // even with sharing on.
    sharing = true;
    coordinator.update(QStringLiteral("done:x"), AgentHUDState::done("s", "l", "Ho finito i test.", std::nullopt));
    EXPECT_EQ(client.networkRequests(), 1);
}

TEST(AgentNotchCardTest, PermissionBodies)
{
    // The summary loses its trailing ellipsis and its repeated spaces, so "ls  -la" becomes "ls
    // -la". commandTool is set only when there is a tool and the summary says more than its name.
    // With both empty the body falls back to a fixed sentence.
    const struct {
        const char* name;
        QString tool;
        QString summary;
        QString body;
        std::optional<QString> commandTool;
    } rows[] = {
        { "command", "Bash", "rm -rf build…", "rm -rf build", QStringLiteral("Bash") },
        { "summary is the tool", "Bash", "Bash", "Bash", std::nullopt },
        { "nothing", "", "", "Chiede il tuo permesso.", std::nullopt },
        { "no tool", "", "ls  -la", "ls -la", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto state = AgentHUDState::waitingPermission("s", "r", "l", row.tool, row.summary, false, std::nullopt);
        // The first true asks for the answers to be shown, and a permission card must still come
        // out without buttons.
        const auto render = notchCardRender(state, QStringLiteral("req:r"), std::nullopt, true, true, {}, {});
        EXPECT_EQ(render.body, row.body);
        EXPECT_EQ(render.commandTool, row.commandTool);
        EXPECT_TRUE(render.buttons.isEmpty());
        EXPECT_TRUE(render.summaryCard);
        EXPECT_EQ(render.eventKey, QStringLiteral("req:r"));
        EXPECT_EQ(render.title, QStringLiteral("L")) << "the session's label names the card";
    }
    // The cut command keeps at least 340 characters at its start and 180 at its end, 520 in all,
    // and stays under 600, so both ends of a long command can be read before allowing it.
    const QString longCommand = QString(2000, u'x');
    const auto clipped
        = notchCardRender(AgentHUDState::waitingPermission("s", "r", "l", "Bash", longCommand, false, std::nullopt), {},
            {}, false, false, {}, {});
    EXPECT_TRUE(clipped.body.startsWith(QString(340, u'x')));
    EXPECT_TRUE(clipped.body.endsWith(QString(180, u'x')));
    EXPECT_LT(clipped.body.size(), 600);
}

TEST(AgentNotchCardTest, QuestionButtonsHintsAndReplies)
{
    const auto state
        = AgentHUDState::waitingQuestion("s", "r", "l", "Quale?", { "**Yes**, do it", "…", "`make`  build.." });
    // While the answers are not shown the buttons are left out, and the summary takes the place of
    // the question as the body.
    const auto hidden = notchCardRender(state, {}, QStringLiteral("Scegli la cartella."), false, false, {}, {});
    EXPECT_TRUE(hidden.buttons.isEmpty());
    EXPECT_EQ(hidden.body, "Scegli la cartella.");

    // Titles lose their Markdown marks, extra spaces and trailing dots. The second option has
    // nothing left after that, so it is titled by its position counted from 1, "2", while ids
    // count from 0 and start at opt.0.
    const AgentHUDRender::ReplyRow reply { QStringLiteral("build"), true };
    const auto revealed = notchCardRender(state, {}, {}, true, false, QStringLiteral("Ripeti, per favore."), reply);
    QStringList titles;
    for (const auto& button : revealed.buttons)
        titles.append(button.title);
    EXPECT_EQ(titles, QStringList({ "Yes, do it", "2", "make build" }));
    EXPECT_EQ(revealed.buttons.at(0).id, "opt.0");
    EXPECT_EQ(revealed.buttons.at(0).style, AgentHUDRender::ButtonStyle::primary);
    EXPECT_EQ(revealed.hint, QStringLiteral("Ripeti, per favore."));
    EXPECT_EQ(revealed.reply, reply);
    // A hint made only of white space is dropped, so no empty line is reserved for it.
    EXPECT_EQ(notchCardRender(state, {}, {}, true, false, QStringLiteral("  \n "), {}).hint, std::nullopt);

    // A finished state with no text gets a fixed sentence, and asking for answers adds no buttons
    // to it.
    const auto done = notchCardRender(AgentHUDState::done("s", "l", "", std::nullopt), {}, {}, true, false, {}, {});
    EXPECT_TRUE(done.buttons.isEmpty());
    EXPECT_EQ(done.body, "Ha finito il suo lavoro.");
}
