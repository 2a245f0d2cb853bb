// Summaries of imported voice notes: prompts and piece cutting, reading the model's answer, the request to
// the real backend forwarding to a stand-in language model, and the summarizer's running and failed items.
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/summary/ImportedAudioSummary.h"
#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/sync/AudioItemWire.h"
#include "support/AnsweringSummaryModel.h"
#include "support/BackendProcess.h"
#include "support/ChatModelStandIn.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

namespace S = ImportedAudioSummary;
using Failure = ImportedAudioAIFailure;
using TextResult = ImportedAudioAIResult<QString>;

TEST(ImportedAudioSummaryRules, PieceBudgetKeepsEveryPromptUnderTheCeiling)
{
    // The budget depends on the prompt language: Italian leaves 6646 characters for the
    // transcript, English 6670, and "misto" shares the English figure. The value 6646 is also
    // written out in the cutting and merging tests below, so a change to the Italian budget has to
    // be made there too.
    EXPECT_EQ(S::pieceBudget("it"), 6646);
    EXPECT_EQ(S::pieceBudget("en"), 6670);
    EXPECT_EQ(S::pieceBudget("misto"), 6670);
    const QString whole = S::prompt(S::PromptKind::whole, "en", "T");
    EXPECT_TRUE(whole.startsWith("You summarise voice messages. You receive the transcript"));
    // The prompt asks for the same TITLE: line that parseSummaryOutput looks for, and for the same
    // 40 characters that clampSummaryTitle enforces, so the three have to change together.
    EXPECT_TRUE(whole.contains("write nothing else:\nTITLE: <short title, at most 40 characters,"));
    EXPECT_TRUE(whole.endsWith("write the TITLE: line and leave the summary empty\n\nTranscript:\nT\n\nSummary:"));
    // Each prompt ends with the inserted text followed by a label for the answer. The line before
    // the text differs between piece and merge prompts, and the merging test below relies on that
    // to tell the two kinds apart.
    EXPECT_TRUE(
        S::prompt(S::PromptKind::piece, "it", "P").endsWith("Pezzo della trascrizione:\nP\n\nRiassunto del pezzo:"));
    EXPECT_TRUE(
        S::prompt(S::PromptKind::merge, "it", "M").contains("Riassunti dei pezzi, in ordine:\nM\n\nRiassunto:"));
}

TEST(ImportedAudioSummaryRules, LongTextsAreCutAtTheBestBoundaryInTheWindow)
{
    // The budget is the window size, and pieces are the exact expected cuts. White space at a cut
    // stays with the earlier piece, so in every case joining the pieces gives the original text
    // back.
    struct Case {
        const char* name;
        QString text;
        int budget;
        QStringList pieces;
    };
    // The kind of boundary outranks its position. With "ab\n\ncd. efgh ijk" and a budget of 12,
    // the window holds both a paragraph break and a later sentence end; the cut goes after the
    // paragraph break, and the remaining "cd. efgh ijk" is exactly 12 characters, so it stays
    // whole. A budget of 0 turns cutting off, and empty text gives no pieces at all.
    const std::vector<Case> cases {
        { "empty", "", 10, {} },
        { "exactly the budget", "abcde fghi", 10, { "abcde fghi" } },
        { "no budget", "abcdefghijkl", 0, { "abcdefghijkl" } },
        { "paragraph break before a sentence end", "ab\n\ncd. efgh ijk", 12, { "ab\n\n", "cd. efgh ijk" } },
        { "sentence end before a later space", "ab. cd ef gh", 10, { "ab. ", "cd ef gh" } },
        { "line break before a later space", "ab\ncd ef gh", 10, { "ab\n", "cd ef gh" } },
        { "last space", "ab cd efghij", 10, { "ab cd ", "efghij" } },
        { "no white space: a hard cut", "abcdefghijkl", 5, { "abcde", "fghij", "kl" } },
        { "a space at the window's start does not count", " abcdefghij", 5, { " abcd", "efghi", "j" } },
        { "characters, not UTF-16 units", "è\u0301è\u0301è\u0301😀😀", 3, { "è\u0301è\u0301è\u0301", "😀😀" } },
    };
    // In the leading-space case the window is " abcd", whose only space is its first character.
    // Cutting there would give a piece of white space alone, so a hard cut after 5 characters is
    // expected. In the Unicode case an accented letter with its combining mark counts as one
    // character and so does an emoji: 5 characters split as 3 and 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S::splitPieces(c.text, c.budget), c.pieces);
    }
    // One character decides between one request and several: 6646 letters are a single piece, and
    // one more makes a second. There is no white space here, so the second case is also a hard
    // cut.
    const QString exact(6646, u'a');
    EXPECT_EQ(S::splitPieces(exact, S::pieceBudget("it")).size(), 1);
    EXPECT_EQ(S::splitPieces(exact + "b", S::pieceBudget("it")).size(), 2);
}

TEST(ImportedAudioSummaryRules, TheModelsAnswerIsReadIntoTitleAndText)
{
    // An empty expected value means the answer is unusable as a summary, even where a valid title
    // was found.
    struct Case {
        const char* name;
        QString output;
        std::optional<S::Result> expected;
    };
    // A title alone is not enough: the text after it must hold something readable, so "ok" and
    // "... !!" are refused although "Breve" is a good title. Without a title line the title comes
    // from the first sentence and the text keeps that sentence. In the last case "TITLE: tardi"
    // therefore stays in the text, because the key counts only on the first non-blank line.
    const std::vector<Case> cases {
        { "title key, full stop", "TITLE: Spesa per la cena.\nServe comprare pane e vino.",
            S::Result { "Spesa per la cena", "Serve comprare pane e vino." } },
        { "bold Italian key, quoted title, summary prefix",
            "**TITOLO:** \"Cena di sabato\"\n\nRiassunto: Marco propone una cena sabato.",
            S::Result { "Cena di sabato", "Marco propone una cena sabato." } },
        { "no title line: first sentence",
            "Il preventivo del tetto arriva lunedì e costa meno del previsto. Poi si decide.",
            S::Result { "Il preventivo del tetto arriva lunedì…",
                "Il preventivo del tetto arriva lunedì e costa meno del previsto. Poi si decide." } },
        { "code fence with a language tag", "```text\nTitle: Ferie\nPartenza il dieci.\n```",
            S::Result { "Ferie", "Partenza il dieci." } },
        { "only a title line", "TITLE: Niente", std::nullopt },
        { "two letters", "TITLE: Breve\nok", std::nullopt },
        { "punctuation only", "TITLE: Breve\n... !!", std::nullopt },
        { "blank", "  \n ", std::nullopt },
        { "only the first non-blank line is examined", "Testo iniziale qui.\nTITLE: tardi",
            S::Result { "Testo iniziale qui", "Testo iniziale qui.\nTITLE: tardi" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = S::parseSummaryOutput(c.output);
        // Fatal on purpose: past this point a parsed value implies an expected one, so reading
        // c.expected below is valid.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->title, c.expected->title);
            EXPECT_EQ(parsed->text, c.expected->text);
        }
    }
    // The clamp leaves room for the ellipsis: it looks at the first 39 characters and goes back to
    // the last space there. Here those end inside "straordinarie", so the cut falls after "spese",
    // giving 34 characters plus the ellipsis.
    const QString sixty = "Riunione di condominio sulle spese straordinarie del cortile";
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(S::clampSummaryTitle(sixty), "Riunione di condominio sulle spese…");
    // With no space to go back to, the cut is hard: 39 letters and the ellipsis make exactly 40.
    EXPECT_EQ(S::clampSummaryTitle(QString(60, u'x')), QString(39, u'x') + "…");
    // Despite its wording this title has 41 characters, one over the limit, so it loses its last
    // word.
    EXPECT_EQ(S::clampSummaryTitle("Un titolo di esattamente quaranta lettere"), "Un titolo di esattamente quaranta…");
    // The closing quote is not at the end until ".;" has gone, so trailing punctuation and quotes
    // both have to be stripped for the bare word to remain.
    EXPECT_EQ(S::cleanSummaryTitle("«Preventivo».;"), "Preventivo");
}

TEST(ImportedAudioSummaryRules, CloudStatusesMapToTheirFailures)
{
    // Status 0 stands for a request that got no response at all, which is how a network failure
    // reaches parseCloudResponse.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        TextResult expected;
    };
    // The status is judged before the body: a 500 with a well-formed text is still a failure,
    // while a success status without usable text counts as bad output. Text that is not blank is
    // returned with its outer spaces, so trimming is left to the later parsing.
    const std::vector<Case> cases {
        { "ok", 200, R"({"text":"  ciao  "})", TextResult::ok("  ciao  ") },
        { "blank text", 200, R"({"text":"   "})", TextResult::failed(Failure::badOutput) },
        { "no text", 204, "", TextResult::failed(Failure::badOutput) },
        { "not JSON", 200, "ciao", TextResult::failed(Failure::badOutput) },
        { "no response", 0, "", TextResult::failed(Failure::offline) },
        { "expired", 401, "", TextResult::failed(Failure::sessionExpired) },
        { "too many", 429, "", TextResult::failed(Failure::rateLimited) },
        { "server error", 500, R"({"text":"x"})", TextResult::failed(Failure::serviceUnavailable) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S::parseCloudResponse(c.status, c.body), c.expected);
    }
    // Going over allFailures makes a newly listed failure without a message fail here. Sign-in and
    // retry exclude each other, so a failure can never ask for both.
    for (const Failure f : ImportedAudioAI::allFailures) {
        SCOPED_TRACE(ImportedAudioAI::rawValue(f).toStdString());
        EXPECT_FALSE(ImportedAudioAI::message(f).isEmpty());
        EXPECT_FALSE(ImportedAudioAI::needsSignIn(f) && ImportedAudioAI::isRetryable(f));
    }
    // With cloud cleanup off, neither signing in nor trying again helps, so neither may be
    // offered.
    EXPECT_FALSE(ImportedAudioAI::needsSignIn(Failure::cloudOff) || ImportedAudioAI::isRetryable(Failure::cloudOff));
}

// A long transcript: one request per piece, in order, then one merge from the summaries that came back.
TEST(ImportedAudioSummaryRules, PiecesAreSummarisedOneByOneThenMerged)
{
    // The sentence is 60 characters long with its final space. The loop stops at 224 sentences
    // (13440 characters), the first multiple of 60 not below 13392. A window of 6646 holds 110
    // whole sentences, so the cuts give two pieces of 110 sentences and a third with the last 4.
    const QString sentence = "Questa è una frase del vocale lungo che parla del trasloco. ";
    QString transcript;
    while (transcript.size() < 6646 * 2 + 100)
        transcript += sentence;
    QStringList prompts;
    // The lambda plays the model. It records each prompt before answering, so prompts.size() is
    // the number of the current request, counted from 1.
    const auto reply = [&](const QString& prompt) {
        prompts.append(prompt);
        if (prompt.contains("Pezzo della trascrizione:")) {
            // The second piece fails. The run must go on with the third and merge what it has,
            // instead of giving up the whole summary.
            if (prompts.size() == 2)
                return TextResult::failed(Failure::rateLimited);
            // The label in front imitates a model that repeats the prompt's last line. It must be
            // gone from the merge prompt checked below, while the number shows which piece each
            // summary came from.
            return TextResult::ok("Riassunto del pezzo: Si parla del trasloco " + QString::number(prompts.size()));
        }
        return TextResult::ok("TITOLO: Trasloco\nIl vocale parla del trasloco.");
    };
    const auto result = S::summarizeTranscript(transcript, "it", reply);
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), (S::Result { "Trasloco", "Il vocale parla del trasloco." }));
    // Three pieces and one merge. The failed piece is not asked for a second time.
    ASSERT_EQ(prompts.size(), 4);
    EXPECT_TRUE(
        prompts[3].contains("Riassunti dei pezzi, in ordine:\nSi parla del trasloco 1\nSi parla del trasloco 3"))
        << prompts[3].toStdString();
    // The size is in UTF-16 units and covers the instructions as well as the text, so it checks
    // that the piece budget leaves enough room for the prompt around it.
    for (const QString& prompt : prompts)
        EXPECT_LT(prompt.size(), 8000);

    int calls = 0;
    const auto failing = [&](const QString&) {
        ++calls;
        return calls == 1 ? TextResult::ok("??") : TextResult::failed(Failure::offline);
    };
    EXPECT_EQ(
        S::summarizeTranscript(transcript, "it", failing), ImportedAudioAIResult<S::Result>::failed(Failure::badOutput))
        << "the round's first failure is the empty piece summary";
    // Three calls for three pieces: with no usable piece summary there is nothing to merge, so no
    // fourth request follows.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(
        S::summarizeTranscript(" \n ", "it", failing), ImportedAudioAIResult<S::Result>::failed(Failure::badOutput));
    EXPECT_EQ(calls, 3) << "nothing is sent for a blank transcript";
}

// A summarizer handed no access sends nothing (its Null access counts cloud cleanup as off); one handed no model fails
// as a service that does not answer. Each time the log says why.
TEST(ImportedAudioSummarizerWithoutRoles, NothingIsSentAndTheLogSaysWhy)
{
    // The logged text is matched as a fragment of a line, so the time and other prefixes do not
    // matter.
    struct Case {
        const char* name;
        ImportedAudioSummarizer::Roles roles;
        Failure failure;
        QString logged;
    };
    const Case cases[] = {
        { "no access", {}, Failure::cloudOff, QStringLiteral("audios: riassunto senza impostazioni collegate") },
        { "no model", { std::make_shared<PresetSummaryAccess>(true, QStringLiteral("t")), nullptr },
            Failure::serviceUnavailable, QStringLiteral("audios: riassunto senza modello collegato") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedAudioSummarizer summarizer(c.roles);
        // The mark is set after the summarizer is built, so only a line written by the start
        // itself can satisfy the check, not one from the constructor.
        const LogMark mark;
        AudioItemWire item;
        item.id = "imp-null";
        item.text = "Testo da riassumere.";
        summarizer.summarizeImportedAudio(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return summarizer.running().isEmpty(); }, 10000));
        EXPECT_EQ(summarizer.failures().value("imp-null"), c.failure);
        EXPECT_FALSE(mark.linesWith(c.logged).isEmpty());
    }
}

// The real backend with a stand-in chat model behind its cleanup endpoint, and an account on it.
class CloudSummaryTest : public ::testing::Test {
protected:
    // The order matters: the backend receives the model's address as a start argument, so the
    // model has to be listening first, and signing up needs a running backend. A fatal failure
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(model.start());
        backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl() });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("note@example.com"));
        ASSERT_FALSE(token.isEmpty());
    }

    QUrl cleanURL() const
    {
        QUrl url = backend.baseUrl();
        url.setPath(QStringLiteral("/api/clean"));
        return url;
    }

    // The stand-in backend's cleanup endpoint, with the token given and cloudOn as it is now.
    ImportedAudioSummarizer::Roles roles(std::optional<QString> withToken)
    {
        // The access takes the cloudOn of this moment, so a test that changes the flag has to call
        // roles() again and build a new summarizer. The language "auto" is not Italian and
        // therefore leads to the English prompts. The URL is copied into the lambda, so a request
        // does not read the fixture.
        return { std::make_shared<PresetSummaryAccess>(cloudOn, std::move(withToken), QStringLiteral("auto")),
            std::make_shared<AnsweringSummaryModel>([url = cleanURL()](const QString& prompt, const QString& bearer) {
                return S::requestCloudSummary(url, prompt, bearer);
            }) };
    }

    // Keeps what the summarizer tells of each finished summary.
    void hear(ImportedAudioSummarizer& summarizer)
    {
        // Connected without a context object, the lambda runs in the thread that emits the signal
        // and stays connected until the summarizer is destroyed. The tests keep the summarizer as
        // a local, so it goes before the fixture whose list it fills.
        QObject::connect(&summarizer, &ImportedAudioSummarizer::summaryReady,
            [this](const QString& id, const QString& text, const QString& title) {
                // The order is id, text, title, as in the signal; the expected lists have to
                // follow it.
                stored.append({ id, text, title });
            });
    }

    // Members are destroyed in reverse order, so the backend goes down before the model it
    // forwards to.
    ChatModelStandIn model;
    BackendProcess backend;
    QString token;
    bool cloudOn = true;
    QList<QStringList> stored;
};

TEST_F(CloudSummaryTest, TheBackendForwardsThePromptToTheModelAndAnswersItsText)
{
    model.answer("TITLE: Dentista\nAppuntamento spostato a giovedì.");
    EXPECT_EQ(S::requestCloudSummary(cleanURL(), "riassumi questo", token),
        TextResult::ok("TITLE: Dentista\nAppuntamento spostato a giovedì."));
    ASSERT_EQ(model.requests().size(), 1);
    const QJsonArray messages = model.requests()[0].value("messages").toArray();
    // The prompt travels as a single user message with no system message beside it, so all
    // instructions have to be in the prompt text.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject().value("role").toString(), "user");
    EXPECT_EQ(messages[0].toObject().value("content").toString(), "riassumi questo");

    // The token is refused by the backend itself and must come back as an expired session, not as
    // a general service failure.
    EXPECT_EQ(S::requestCloudSummary(cleanURL(), "x", "not-a-token"), TextResult::failed(Failure::sessionExpired));
    model.answer({});
    EXPECT_EQ(S::requestCloudSummary(cleanURL(), "x", token), TextResult::failed(Failure::serviceUnavailable))
        << "a model that fails is a service that does not answer";
    // This comes last because the real backend cannot answer after it. The same URL now leads
    // nowhere, which must read as offline and not as a failing service.
    backend.stop();
    EXPECT_EQ(S::requestCloudSummary(cleanURL(), "x", token), TextResult::failed(Failure::offline));
}

TEST(CloudSummaryStatus, TooManyRequestsIsRateLimited)
{
    StandInServer server;
    // A bare server in place of the backend gives the 429 at will and also records the raw
    // request, so its headers and body can be checked.
    server.post("/api/clean", [](const httplib::Request&, httplib::Response& response) { response.status = 429; });
    ASSERT_TRUE(server.start());
    QUrl url(server.baseUrl());
    url.setPath("/api/clean");
    EXPECT_EQ(S::requestCloudSummary(url, "x", "t"), TextResult::failed(Failure::rateLimited));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].headers.value("authorization"), "Bearer t");
    EXPECT_EQ(received[0].headers.value("x-qv-platform"), "linux");
    EXPECT_EQ(received[0].headers.value("content-type"), "application/json");
    // The whole object is compared, so an extra field in the body fails as well as a missing one.
    EXPECT_EQ(QJsonDocument::fromJson(received[0].body).object(), (QJsonObject { { "prompt", "x" } }));
}

TEST_F(CloudSummaryTest, ASummaryIsStoredAndToastedAndTheItemLeavesRunning)
{
    model.answer("**Title:** Preventivo tetto\n\nSummary: Il preventivo arriva lunedì.");
    ImportedAudioSummarizer summarizer(roles(token));
    hear(summarizer);
    AudioItemWire item;
    item.id = "imp-1";
    // The outer spaces make sure that a padded transcript is accepted and not taken for a blank
    // one.
    item.text = "  Il preventivo del tetto arriva lunedì.  ";
    const LogMark mark;
    summarizer.summarizeImportedAudio(item);
    // Read before the event loop has run again: the id has to be there as soon as the start
    // returns, since that is what makes the second start below a no-op.
    EXPECT_TRUE(summarizer.running().contains("imp-1"));
    summarizer.summarizeImportedAudio(item); // a second start while running changes nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return summarizer.running().isEmpty(); }, 20000));
    // The message is evaluated only when the check fails, so first() is never called on an empty
    // map.
    EXPECT_TRUE(summarizer.failures().isEmpty())
        << ImportedAudioAI::rawValue(summarizer.failures().first()).toStdString();
    ASSERT_EQ(stored.size(), 1);
    // The bold title key and the "Summary:" prefix are both gone before the signal is sent, so
    // listeners get clean text.
    EXPECT_EQ(stored[0], (QStringList { "imp-1", "Il preventivo arriva lunedì.", "Preventivo tetto" }));
    EXPECT_EQ(ImportedAudioSummarizer::readyNotice(), "Riassunto pronto");
    // One request and one stored entry for two starts show that the second was ignored, not
    // queued.
    EXPECT_EQ(model.requests().size(), 1);
    EXPECT_TRUE(model.requests()[0]
                    .value("messages")
                    .toArray()[0]
                    .toObject()
                    .value("content")
                    .toString()
                    .startsWith("You summarise voice messages."))
        << "a language other than Italian gets the English prompts";
    // The 28 characters are those of the cleaned text, "Il preventivo arriva lunedì.", not of the
    // model's whole answer. The time varies, so the pattern accepts any number of milliseconds.
    EXPECT_TRUE(mark.since().contains(QRegularExpression("audios: riassunto pronto \\(28 caratteri, \\d+ ms\\)")))
        << mark.since().toStdString();
}

TEST_F(CloudSummaryTest, FailuresAreRecordedAndLoggedAndNothingIsStored)
{
    model.answer({});
    ImportedAudioSummarizer summarizer(roles(token));
    hear(summarizer);
    // The spy is attached before the start so that it sees both the item entering running and its
    // end, hence at least two signals.
    QSignalSpy changes(&summarizer, &ImportedAudioSummarizer::changed);
    AudioItemWire item;
    item.id = "imp-2";
    item.text = "Testo da riassumere.";
    const LogMark mark;
    summarizer.summarizeImportedAudio(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summarizer.running().isEmpty(); }, 20000));
    EXPECT_EQ(summarizer.failures().value("imp-2"), Failure::serviceUnavailable);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_GE(changes.size(), 2);
    EXPECT_TRUE(
        mark.since().contains(QRegularExpression("audios: riassunto non riuscito \\(serviceUnavailable, \\d+ ms\\)")))
        << mark.since().toStdString();

    // Refusals at the start send nothing and log nothing; the setting comes before the account.
    struct Case {
        const char* name;
        bool cloud;
        std::optional<QString> token;
        QString text;
        Failure failure;
    };
    // The second case breaks two conditions at once, which fixes their order: cloud off is
    // reported although the account is missing too. An empty token counts as no token, so no
    // request goes out with an empty bearer.
    const std::vector<Case> cases {
        { "blank transcript", true, token, " \n\t ", Failure::badOutput },
        { "cloud off and signed out", false, std::nullopt, "testo", Failure::cloudOff },
        { "signed out", true, std::nullopt, "testo", Failure::notSignedIn },
        { "empty token", true, QString(), "testo", Failure::notSignedIn },
    };
    // The failed summary above has already reached the model, so the count is compared with this
    // value and not with zero.
    const int requestsBefore = int(model.requests().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloudOn = c.cloud;
        // A new summarizer for each case, since all of them use the same id and a failure left by
        // the previous case could hide a missing one.
        ImportedAudioSummarizer refusing(roles(c.token));
        AudioItemWire w;
        w.id = "imp-3";
        w.text = c.text;
        refusing.summarizeImportedAudio(w);
        // There is no wait here: a refusal has to be complete when the call returns.
        EXPECT_TRUE(refusing.running().isEmpty());
        EXPECT_EQ(refusing.failures().value("imp-3"), c.failure);
    }
    EXPECT_EQ(model.requests().size(), requestsBefore);
}

} // namespace
