#include "voiceagent/StructureClient.h"

#include "platform/HttpClient.h"
#include "support/BackendProcess.h"
#include "support/ChatModelStandIn.h"
#include "support/LogLines.h"
#include "support/VoiceAgentStandIns.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

TEST(StructureClientRules, FillerRemovalDropsWholeFillerWordsOnly)
{
    // Removing a filler also tidies what surrounded it: the comma after "Allora" goes with the
    // word, and the spaces before "," and "." in the last row are closed up. In the second row
    // "tipografia" and "diciamolo" stay, so a match inside a longer word must not count.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        { "Allora, tipo apri il file ehm config", "apri il file config" },
        { "la tipografia, diciamolo, conta", "la tipografia, diciamolo, conta" },
        { "uhmmm rinomina , praticamente la funzione .", "rinomina, la funzione." },
    };
    for (const auto& row : rows)
        EXPECT_EQ(StructureClient::removeFillers(QString::fromUtf8(row.in)), QString::fromUtf8(row.out)) << row.in;
}

TEST(StructureClientRules, ReferenceWordsAndWordCount)
{
    EXPECT_FALSE(StructureClient::refersToScreen(QStringLiteral("rename the function")));
    EXPECT_TRUE(StructureClient::refersToScreen(QStringLiteral("fix this please")));
    EXPECT_TRUE(StructureClient::refersToScreen(QStringLiteral("spiega la riga selezionata")));
    EXPECT_FALSE(StructureClient::refersToScreen(QStringLiteral("thistle")));
    // U+2028 and U+0085 separate words just as spaces do, while the double space and the outer
    // whitespace add no empty words: uno, due, tre, quattro.
    EXPECT_EQ(StructureClient::wordCount(QStringLiteral(" uno\u2028due\u0085tre  quattro\n")), 4);
}

// The backend forwarding to a stand-in chat model, and a signed-up account's token.
class StructureClientTest : public ::testing::Test {
protected:
    // The order matters: the backend takes the model's address as a start argument, so the model
    // must be listening first, and an account can be made only on a running backend.
    void SetUp() override
    {
        model.answer(QStringLiteral("Rename the function parse to parseLine in src/io.cpp."));
        ASSERT_TRUE(model.start());
        backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl() });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("dev@example.com"));
        ASSERT_FALSE(token.isEmpty());
    }

    // An empty optional plays a signed-out user. The closure reads localAnswer when it is called,
    // and an empty one plays a missing local model; text.left(0) adds nothing to the answer. Each
    // call is recorded, so an empty localInstructions proves that the fallback was not used.
    TestStructurePeers dependencies(std::optional<QString> withToken)
    {
        return { withToken, backend.baseUrl(),
            [this](const QString& text, const QString& instruction) -> std::optional<QString> {
                localInstructions.append(instruction);
                return localAnswer.isEmpty() ? std::nullopt : std::optional<QString>(localAnswer + text.left(0));
            } };
    }

    static StructureContext screen()
    {
        StructureContext context;
        context.agent = QStringLiteral("claude-code");
        context.selection = QStringLiteral("int x = 1;");
        context.preceding = QStringLiteral("prima del cursore");
        context.cwd = QStringLiteral("/srv/app");
        return context;
    }

    // Declared before the backend and therefore destroyed after it, so the model outlives the
    // process that forwards to it.
    ChatModelStandIn model;
    BackendProcess backend;
    QString token;
    QString localAnswer;
    QStringList localInstructions;
};

// The first dictation has no word that points at the screen, so the selection is held back
// although the working directory is sent. The second one speaks of "questa riga", and both the
// selection and the text before the caret reach the model.
TEST_F(StructureClientTest, TheBackendRewritesTheInstructionWithTheScreenOnlyWhenItIsMentioned)
{
    const QString prompt = StructureClient::structure(
        QStringLiteral("  allora rinomina la funzione parse in parseLine  "), screen(), dependencies(token));
    EXPECT_EQ(prompt, model.answer());
    EXPECT_FALSE(model.lastMessage().contains(QStringLiteral("int x = 1;")));
    EXPECT_TRUE(model.lastMessage().contains(QStringLiteral("/srv/app")));

    (void)StructureClient::structure(
        QStringLiteral("spiega cosa fa questa riga di codice qui"), screen(), dependencies(token));
    EXPECT_TRUE(model.lastMessage().contains(QStringLiteral("int x = 1;")));
    EXPECT_TRUE(model.lastMessage().contains(QStringLiteral("prima del cursore")));
    EXPECT_TRUE(localInstructions.isEmpty());
}

TEST_F(StructureClientTest, ShortDictationsAreReturnedTrimmedWithoutARequest)
{
    // Five words are too few for a request, while the seven of the long-prompt test below are
    // enough.
    EXPECT_EQ(StructureClient::structure(QStringLiteral("  apri il file di config  "), screen(), dependencies(token)),
        QStringLiteral("apri il file di config"));
    EXPECT_TRUE(model.requests().isEmpty());
}

TEST_F(StructureClientTest, FailuresFallBackToTheLocalModelThenToFillerRemoval)
{
    // One mark serves the whole test, which works because each failure logs a different reason: no
    // token, 502, 401 and "rete".
    LogMark mark;
    const QString spoken = QStringLiteral("allora tipo apri il file ehm config adesso");
    // Signed out: the local model rewrites by its fixed instruction.
    localAnswer = QStringLiteral("  Apri il file config.  ");
    EXPECT_EQ(StructureClient::structure(spoken, screen(), dependencies(std::nullopt)),
        QStringLiteral("Apri il file config."));
    // Asserted rather than expected, because first() must not be called on an empty list.
    ASSERT_EQ(localInstructions.size(), 1);
    EXPECT_TRUE(localInstructions.first().startsWith(QStringLiteral("Trasforma ciò che una persona ha DETTATO")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: nessun token — ripiego locale")));

    // A blank prompt from the backend counts as a failure (200); without a local model the fillers go.
    localAnswer.clear();
    model.answer(QStringLiteral("   "));
    // The eight spoken words lose "allora", "tipo" and "ehm", and the remaining five are the
    // prompt.
    EXPECT_EQ(StructureClient::structure(spoken, screen(), dependencies(token)),
        QStringLiteral("apri il file config adesso"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: worker non disponibile (502) — ripiego locale")));

    // A refused token.
    EXPECT_EQ(StructureClient::structure(spoken, screen(), dependencies(QStringLiteral("nope"))),
        QStringLiteral("apri il file config adesso"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: worker non disponibile (401) — ripiego locale")));

    // A backend that is gone.
    backend.stop();
    // With no HTTP status to report, the log names the network instead. This case has to stay
    // last, since nothing starts the backend again.
    EXPECT_EQ(StructureClient::structure(spoken, screen(), dependencies(token)),
        QStringLiteral("apri il file config adesso"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: worker non disponibile (rete) — ripiego locale")));
}

TEST_F(StructureClientTest, LongPromptsAreCutAndABackendWithoutModelIsNotAvailable)
{
    model.answer(QString(2000, QLatin1Char('p')));
    // The 2000 characters answered by the model come back as 1600.
    EXPECT_EQ(StructureClient::structure(
                  QStringLiteral("scrivi un prompt molto lungo per favore"), screen(), dependencies(token))
                  .size(),
        1600);

    // A second backend, started without the --chat-model argument, so that its route has no model
    // to forward to.
    BackendProcess bare;
    ASSERT_TRUE(bare.start()) << bare.error().toStdString();
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(bare.baseUrl().toString() + QStringLiteral("/api/assistant/structure"));
    request.body = R"({"text":"x","context":{}})";
    // Without a token the route refuses before anything else; without a model it is not available.
    EXPECT_EQ(HttpClient::perform(request).response.status, 401);
    // The same request is sent again with a token from this backend's own sign-up, so the header
    // is the only difference between the 401 and the 503.
    request.headers.append({ "Authorization", "Bearer " + bare.signUp(QStringLiteral("dev@example.com")).toUtf8() });
    const HttpResult refused = HttpClient::perform(request);
    EXPECT_EQ(refused.response.status, 503);
    EXPECT_EQ(QJsonDocument::fromJson(refused.response.body).object().value(QStringLiteral("error")).toString(),
        QStringLiteral("not_available"));
}

} // namespace
