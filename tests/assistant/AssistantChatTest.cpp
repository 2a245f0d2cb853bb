#include "assistant/AssistantChatModel.h"
#include "assistant/AssistantChatRequest.h"
#include "assistant/ServerAssistantService.h"

#include "core/AccountScope.h"
#include "core/Settings.h"
#include "mainwindow/MainNavigator.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/ChatModelStandIn.h"
#include "support/StandInServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// A required member that is missing or a member of the wrong type fails the whole reply, while an
// unknown action type such as "fly" still decodes and counts as one action.
TEST(AssistantReplyDecoding, StrictRecordsAndOptionalMembers)
{
    const struct {
        const char* body;
        bool decodes;
        int actions; // -1: none
    } rows[] = {
        { R"({"reply":""})", true, -1 },
        { R"({"reply":"ok","actions":null})", true, -1 },
        { R"({"reply":"ok","actions":[{"type":"fly","title":"t"}]})", true, 1 },
        { R"({"reply":"ok","actions":[{"section":"style"}]})", false, 0 },
        { R"({"actions":[]})", false, 0 },
        { R"({"reply":"ok","actions":[{"type":"add_dictionary_terms","terms":"Zig"}]})", false, 0 },
        { R"({"reply":"ok","actions":[{"type":"x","mutates":1}]})", false, 0 },
        { R"({"reply":"ok","fallback":"yes"})", false, 0 },
        { R"({"reply":"ok","unknown":{"a":1}})", true, -1 },
    };
    for (const auto& row : rows) {
        // Declared inside the loop, so that a message left by an earlier row cannot satisfy the
        // check of a later one.
        QString error;
        const auto reply = AuthClient::decodeAssistantReply(QByteArray(row.body), &error);
        EXPECT_EQ(reply.has_value(), row.decodes) << row.body;
        if (reply)
            EXPECT_EQ(reply->actions ? int(reply->actions->size()) : -1, row.actions) << row.body;
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(AssistantChatModelWindow, SixteenNonSystemMessagesAreSent)
{
    // Twenty texts, "0" to "19", each followed by a system note, make 40 messages. The window
    // keeps the last 16 texts, "4" to "19"; taking the last 16 of all 40 and then dropping the
    // notes would leave just 8.
    QList<AssistantMessage> messages;
    for (int i = 0; i < 20; ++i) {
        messages.append({ QUuid::createUuid(), i % 2 ? AssistantMessage::Role::assistant : AssistantMessage::Role::user,
            QString::number(i), {}, {} });
        messages.append({ QUuid::createUuid(), AssistantMessage::Role::system, QStringLiteral("note"), {}, {} });
    }
    const auto window = AssistantChatModel::messageWindow(messages);
    ASSERT_EQ(window.size(), 16);
    EXPECT_EQ(window.first().value(QStringLiteral("content")), QStringLiteral("4"));
    EXPECT_EQ(window.last().value(QStringLiteral("content")), QStringLiteral("19"));
    EXPECT_EQ(window.last().value(QStringLiteral("role")), QStringLiteral("assistant"));
}

// Runs the event loop until the condition holds or 20 s have passed. Sleeping instead would leave
// events queued for this thread undelivered.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true in the last pass still counts.
    return condition();
}

// The conversation against the real backend, which forwards to a stand-in chat model.
class AssistantChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model.start());
        backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl(),
            QStringLiteral("--assistant-limit"), QStringLiteral("4") });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("chat@example.com"));
        ASSERT_FALSE(token.isEmpty());
        // The production dependencies work on these same defaults, so terms left by another test
        // would show up in the exact list the proposals test compares.
        setDictionaryText(QString(), UserDefaults::standard());
    }

    // The program's service on the test's backend, with the given token for the account's.
    class BackendService final : public AssistantService {
    public:
        BackendService(const QUrl& base, std::optional<QString> token)
            : m_server(base)
            , m_token(std::move(token))
        {
        }
        std::optional<QString> token() override { return m_token; }
        AuthOutcome<AuthClient::AssistantReply> chat(const QString& token,
            const QList<QMap<QString, QString>>& messages, const QJsonObject& context) override
        {
            return m_server.chat(token, messages, context);
        }
        void runInBackground(std::function<void()> work) override { m_server.runInBackground(std::move(work)); }

    private:
        ServerAssistantService m_server;
        std::optional<QString> m_token;
    };

    // Takes the production set and replaces just the service, so confirmed proposals run the real
    // code. A model with another token, or with nullopt for signed out, still shares the navigator
    // and the defaults with the others.
    AssistantChatModel::Dependencies dependencies(std::optional<QString> withToken)
    {
        AssistantChatModel::Dependencies d = AssistantChatModel::production(sections, UserDefaults::standard());
        d.service = std::make_shared<BackendService>(backend.baseUrl(), std::move(withToken));
        return d;
    }

    // The main window's navigation: the snapshot names its section and a proposal opens one in it.
    std::shared_ptr<MainNavigator> sections = std::make_shared<MainNavigator>();
    // Declared before the backend and so destroyed after it: members go in reverse order, and the
    // backend forwards to this one.
    ChatModelStandIn model;
    BackendProcess backend;
    QString token;
};

TEST_F(AssistantChatTest, ProposalsAreDecodedValidatedAndAppliedWhenConfirmed)
{
    AssistantChatModel chat(dependencies(token));
    // Four actions come in. Opening the section is done at once, two wait for confirmation and one
    // is dropped, which gives the one result and two pending proposals below. The terms " Zig "
    // and "" check trimming and the removal of blanks.
    model.answer(QStringLiteral(
        R"({"reply":"Ecco.","actions":[{"type":"open_section","section":"dictionary"},)"
        R"({"type":"add_dictionary_terms","terms":[" Zig ",""]},{"type":"set_style_level","level":"Strong"},)"
        R"({"type":"add_snippet","trigger":"firma","text":"Anna Rossi"}]})"));
    chat.send(QStringLiteral("  aggiungi Zig e una firma  "));
    // The send itself sets busy, before any event is processed. The wait below relies on this, or
    // it would end at once.
    EXPECT_TRUE(chat.busy());
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    ASSERT_EQ(chat.messages().size(), 3);
    EXPECT_EQ(chat.messages()[1].text, QStringLiteral("aggiungi Zig e una firma"));
    const AssistantMessage& reply = chat.messages()[2];
    EXPECT_EQ(reply.text, QStringLiteral("Ecco."));
    EXPECT_EQ(reply.done,
        QList<AssistantActionResult> { AssistantActionResult::done(QStringLiteral("Aperta la sezione Dizionario.")) });
    EXPECT_EQ(sections->section(), MainSection::dictionary);
    ASSERT_EQ(reply.pending.size(), 2);
    EXPECT_EQ(reply.pending[0].terms, QStringList { QStringLiteral("Zig") });

    // The request carried the greeting and the user's text, and the settings snapshot.
    EXPECT_EQ(model.lastMessage(), QStringLiteral("aggiungi Zig e una firma"));
    const QJsonArray sent = model.requests().last().value(QStringLiteral("messages")).toArray();
    EXPECT_EQ(sent.at(1).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
    EXPECT_TRUE(sent.at(0)
                    .toObject()
                    .value(QStringLiteral("content"))
                    .toString()
                    .contains(QStringLiteral("\"section\":\"dictation\"")));

    // Each of the two pending proposals adds a result to the one already there, which makes three.
    chat.applyPending(reply.id);
    EXPECT_TRUE(chat.messages()[2].pending.isEmpty());
    EXPECT_EQ(chat.messages()[2].done.size(), 3);
    EXPECT_EQ(dictionaryTerms(UserDefaults::standard()), QStringList { QStringLiteral("Zig") });
    // With nothing left pending, neither a second confirmation nor a cancellation may add a
    // result.
    chat.applyPending(reply.id);
    chat.cancelPending(reply.id);
    EXPECT_EQ(chat.messages()[2].done.size(), 3);
}

TEST_F(AssistantChatTest, FailuresBecomeNotesAndBlankOrBusySendsChangeNothing)
{
    AssistantChatModel signedOut(dependencies(std::nullopt));
    signedOut.send(QStringLiteral("   "));
    EXPECT_EQ(signedOut.messages().size(), 1);
    signedOut.send(QStringLiteral("ciao"));
    ASSERT_EQ(signedOut.messages().size(), 3);
    EXPECT_EQ(signedOut.messages()[2].role, AssistantMessage::Role::system);
    EXPECT_EQ(signedOut.messages()[2].text, QStringLiteral("Per usare l'assistente serve l'accesso al tuo account."));
    EXPECT_TRUE(model.requests().isEmpty());

    AssistantChatModel chat(dependencies(token));
    // A reply the model wrote as plain text is shown as it is; an empty one is "Fatto.".
    model.answer(QStringLiteral("Solo testo"));
    chat.send(QStringLiteral("uno"));
    // Dropped, not queued: the list ends at greeting, "uno" and its reply.
    chat.send(QStringLiteral("ignorato mentre aspetto"));
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    EXPECT_EQ(chat.messages().size(), 3);
    EXPECT_EQ(chat.messages().last().text, QStringLiteral("Solo testo"));
    model.answer(QStringLiteral(R"({"reply":"","actions":[{"type":"remove_dictionary_term","term":"x"}]})"));
    chat.send(QStringLiteral("due"));
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    EXPECT_EQ(chat.messages().last().text, QStringLiteral("Fatto."));
    chat.cancelPending(chat.messages().last().id);
    EXPECT_EQ(chat.messages().last().done,
        QList<AssistantActionResult> { AssistantActionResult::done(QStringLiteral("Non ho fatto nulla.")) });

    // The backend allows four requests a minute here: the fifth is rate limited.
    chat.send(QStringLiteral("tre"));
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    chat.send(QStringLiteral("quattro"));
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    // The requests so far are "uno", "due", "tre" and "quattro". This one has to fall in the same
    // minute to be refused.
    chat.send(QStringLiteral("cinque"));
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    EXPECT_EQ(chat.messages().last().role, AssistantMessage::Role::system);
    EXPECT_EQ(chat.messages().last().text, QStringLiteral("Troppe richieste in poco tempo. Riprova tra un minuto."));

    // Here a token exists, so the request is sent and the backend refuses it; the note differs
    // from the one for a missing token.
    AssistantChatModel expired(dependencies(QStringLiteral("not-a-token")));
    expired.send(QStringLiteral("ciao"));
    ASSERT_TRUE(waitUntil([&] { return !expired.busy(); }));
    EXPECT_EQ(expired.messages().last().text, QStringLiteral("La sessione è scaduta: esci e rientra dall'app."));

    backend.stop();
    AssistantChatModel offline(dependencies(token));
    offline.send(QStringLiteral("ciao"));
    ASSERT_TRUE(waitUntil([&] { return !offline.busy(); }));
    EXPECT_EQ(offline.messages().last().text,
        QStringLiteral("Non riesco a raggiungere l'assistente. Controlla la connessione e riprova."));
}

TEST_F(AssistantChatTest, StatusesOtherThan200Fail)
{
    // The body is a valid reply, so the status 201 is the one reason for the call to fail.
    StandInServer odd;
    odd.post("/api/assistant/chat", [](const httplib::Request& request, httplib::Response& response) {
        // Exactly the two headers: no version or platform header on this request.
        const bool extra = request.has_header("X-QV-Version") || request.has_header("X-QV-Platform");
        // An extra header turns the body into {}, which then fails the comparison of the error's
        // body below.
        respondJson(response, extra ? "{}" : R"({"reply":"ok"})", 201);
    });
    ASSERT_TRUE(odd.start());
    const auto created = AuthClient::assistantChat(QUrl(odd.baseUrl()), token, {}, {});
    ASSERT_FALSE(created.ok());
    const auto* error = std::get_if<AuthError>(&*created.failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 201);
    EXPECT_EQ(error->body, QStringLiteral(R"({"reply":"ok"})"));
    EXPECT_EQ(odd.received().first().headers.value("content-type"), QByteArray("application/json"));
}

} // namespace
