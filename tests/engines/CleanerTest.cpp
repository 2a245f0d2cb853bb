/*
 * Exercises Cleaner from end to end against a local HTTP server that plays both the cloud endpoint
 * and Ollama. The fixture scripts the answers, and each test sets the settings, token or prompt
 * that steer the choice of engine, then checks the returned text together with the requests the
 * server received. Request counts matter as much as the text, because a fallback to raw text looks
 * the same whether an engine was asked once, twice or not at all. A " [stile]" suffix in an
 * expected value shows that the styling step ran.
 */
#include "core/SettingsKeys.h"
#include "engines/Cleaner.h"

#include "EngineFixture.h"
#include "platform/UserDefaults.h"

#include <httplib.h>

namespace {
// 59 characters, above the 50 at which cleanup is still skipped, so this text does reach an
// engine. kClean adds only a capital, a comma and a full stop, so the check for invented words
// accepts it.
const QString kRaw = QStringLiteral("allora domani mattina andiamo al mare con tutta la famiglia");
const QString kClean = QStringLiteral("Allora, domani mattina andiamo al mare con tutta la famiglia.");

QByteArray ollamaReply(const QString& text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("response"), text}}).toJson(QJsonDocument::Compact);
}

QString promptOf(const StandInServer::Received& request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("prompt")).toString();
}
} // namespace

class CleanerTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Reads cloudAnswer at request time, so a test can replace it after SetUp has started the
        // server.
        backend.post("/api/clean", [this](const httplib::Request&, httplib::Response& response) {
            respondJson(response, QJsonDocument(QJsonObject{{QStringLiteral("text"), cloudAnswer}}).toJson());
        });
        backend.post("/api/generate", [this](const httplib::Request&, httplib::Response& response) {
            // Handlers run on the server's threads, hence the lock. Each request consumes one
            // queued answer; with none left the reply is kRaw, an unchanged answer of the kind
            // that makes Cleaner retry.
            std::lock_guard lock(mutex);
            const QString answer = ollamaAnswers.isEmpty() ? kRaw : ollamaAnswers.takeFirst();
            respondJson(response, ollamaReply(answer));
        });
        startBackend();
    }
    std::mutex mutex;
    QString cloudAnswer = kClean;
    QStringList ollamaAnswers;
};

// Skipping cleanup and skipping style are separate decisions. Short text and level "none" avoid
// the engine yet are still styled, a terminal gets the exact input even with a category, and a
// missing category leaves the text unstyled.
TEST_F(CleanerTest, DecisionLengthLevelAndTerminal)
{
    env().token = QStringLiteral("tok");
    const QString fifty(50, QLatin1Char('a'));
    struct Row {
        const char* name;
        QString level;
        QString text;
        CleanupContext context;
        std::optional<StyleCategory> category;
        QString expected;
        int cloudCalls;
    } rows[] = {
        {"fifty characters", QStringLiteral("medium"), fifty, CleanupContext::standard, StyleCategory::work,
         fifty + QStringLiteral(" [stile]"), 0},
        {"level none still styled", QStringLiteral("none"), kRaw, CleanupContext::message, StyleCategory::personal,
         kRaw + QStringLiteral(" [stile]"), 0},
        {"terminal exact", QStringLiteral("high"), kRaw, CleanupContext::terminal, StyleCategory::work, kRaw, 0},
        {"no category unstyled", QStringLiteral("none"), kRaw, CleanupContext::standard, std::nullopt, kRaw, 0},
        {"cleaned on the cloud", QStringLiteral("medium"), kRaw, CleanupContext::standard, StyleCategory::work,
         kClean + QStringLiteral(" [stile]"), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::cleanupLevel, row.level);
        // The server counts over the whole test, so each row compares the difference rather than
        // the total.
        const int before = backend.count("/api/clean");
        EXPECT_EQ(Cleaner::clean(env(), row.text, row.context, row.category), row.expected);
        EXPECT_EQ(backend.count("/api/clean") - before, row.cloudCalls);
    }
    // The other side of the boundary: 50 characters made no request above, 51 need cleanup. This
    // relies on the last row having left the level at "medium".
    EXPECT_TRUE(Cleaner::needsCleanup(UserDefaults::standard(), QString(51, QLatin1Char('a')), CleanupContext::standard));
}

TEST_F(CleanerTest, ARejectedCloudAnswerLeavesTheRawTextWithoutTouchingLocalEngines)
{
    env().token = QStringLiteral("tok");
    env().cleanupModel = testHome() + QStringLiteral("/model.gguf");
    // Words such as "andremo" and "insieme" do not occur in kRaw, so the answer is discarded. The
    // rejection ends in styled raw text and does not move on to a local engine, even though a
    // model path is set.
    cloudAnswer = QStringLiteral("Domani andremo tutti insieme al mare con la famiglia intera.");
    EXPECT_EQ(
        Cleaner::clean(env(), kRaw, CleanupContext::standard, StyleCategory::email), kRaw + QStringLiteral(" [stile]"));
    EXPECT_FALSE(LlamaServer::hasProcess());
    EXPECT_EQ(backend.count("/api/generate"), 0);
    const auto clean = backend.received().value(0);
    EXPECT_EQ(clean.headers.value("authorization"), QByteArray("Bearer tok"));
    EXPECT_TRUE(promptOf(clean).endsWith(QStringLiteral("Trascrizione grezza:\n") + kRaw));
}

// With the answer queue empty both attempts return kRaw, so each row makes exactly two requests
// and ends with the raw text. Only the second prompt carries the warning, in Italian for every
// language tried here except "en".
TEST_F(CleanerTest, AnUnchangedAnswerGetsExactlyOneRetryWithTheWarning)
{
    struct Row {
        const char* name;
        QString language;
        QString warningStart;
    } rows[] = {
        {"italian", QStringLiteral("it"), QStringLiteral("\n\nATTENZIONE — l'ultimo tentativo")},
        {"english", QStringLiteral("en"), QStringLiteral("\n\nWARNING — the previous attempt")},
        {"auto gets italian", QStringLiteral("auto"), QStringLiteral("\n\nATTENZIONE — ")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::language, row.language);
        const int before = backend.count("/api/generate");
        EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, std::nullopt), kRaw);
        // Asserted rather than expected, because the checks below treat the last request as the
        // second attempt.
        ASSERT_EQ(backend.count("/api/generate") - before, 2);
        const QString second = promptOf(backend.received().last());
        const qsizetype warning = second.indexOf(row.warningStart);
        ASSERT_GE(warning, 0);
        // Adding 2 skips the blank line that opens the warning, so the search finds the next one.
        // It must be the start of the transcript heading, which proves that the warning sits
        // directly before it.
        EXPECT_EQ(second.indexOf(QStringLiteral("\n\nTrascrizione grezza:")), second.indexOf(QStringLiteral("\n\n"), warning + 2));
    }
    EXPECT_TRUE(engineLog().contains(QStringLiteral("cleanup: anche il secondo tentativo è stato rifiutato, uso il grezzo")));

    // The first answer is unchanged and the second is good, so the retry's text is the one
    // returned and styled.
    ollamaAnswers = {kRaw, kClean};
    EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, StyleCategory::other),
        kClean + QStringLiteral(" [stile]"));
}

// The warning goes before each transcript heading, so two headings give two warnings. A prompt
// without a heading gets it appended at the end instead of losing it.
TEST_F(CleanerTest, RetryPromptPlacesTheWarning)
{
    const QString it = QStringLiteral("\n\nATTENZIONE");
    const QString both = Cleaner::retryPrompt(QStringLiteral("a\n\nTrascrizione grezza: x\n\nTrascrizione grezza: y"),
                                              QStringLiteral("it"));
    EXPECT_EQ(both.count(it), 2);
    const QString english = Cleaner::retryPrompt(QStringLiteral("a\n\nRaw transcript: x"), QStringLiteral("en"));
    EXPECT_TRUE(english.startsWith(QStringLiteral("a\n\nWARNING")));
    EXPECT_TRUE(english.endsWith(QStringLiteral("\n\nRaw transcript: x")));
    const QString none = Cleaner::retryPrompt(QStringLiteral("solo testo"), QStringLiteral("it"));
    EXPECT_TRUE(none.startsWith(QStringLiteral("solo testo\n\nATTENZIONE")));
}

// kClean is accepted at the first attempt, so each call sends one request and the last one
// received belongs to it.
TEST_F(CleanerTest, PromptChoiceAndACustomPromptWithoutThePlaceholderStillGetsTheText)
{
    ollamaAnswers = {kClean, kClean, kClean};
    writeSetting(UserDefaults::standard(), SettingsKeys::candidatePromptEnabled, true);
    Cleaner::clean(env(), kRaw, CleanupContext::code, std::nullopt);
    EXPECT_EQ(promptOf(backend.received().last()), QStringLiteral("Prompt candidato:\n") + kRaw);
    // The candidate prompt is still enabled here, so the result also shows that the custom prompt
    // takes precedence. Having no {TEXT}, it gets the transcript appended after a blank line.
    writeSetting(UserDefaults::standard(), SettingsKeys::customPromptEnabled, true);
    env().customPrompt = QStringLiteral("Sistema il testo che segue.");
    Cleaner::clean(env(), kRaw, CleanupContext::code, std::nullopt);
    EXPECT_EQ(promptOf(backend.received().last()), QStringLiteral("Sistema il testo che segue.\n\n") + kRaw);
    EXPECT_EQ(Cleaner::instantiatePrompt(QStringLiteral("{TEXT} e {TEXT}"), QStringLiteral("x")), QStringLiteral("x e x"));
}

// Unlike a rejected answer, which is still styled, having no engine at all returns the raw text
// without style despite the category. transform() instead reports failure with an empty optional,
// so a caller can tell that nothing was transformed.
TEST_F(CleanerTest, WithoutAnyEngineTheRawTextComesBackUnstyled)
{
    backend.stop();
    EXPECT_EQ(Cleaner::clean(env(), kRaw, CleanupContext::standard, StyleCategory::work), kRaw);
    EXPECT_FALSE(Cleaner::transform(env(), kRaw, QStringLiteral("Traduci")).has_value());
}

// The four-character input is still sent, so the length limit of cleanup does not apply to
// transforms. Outer spaces and quotes are stripped from the reply.
TEST_F(CleanerTest, TransformWrapsTheInstructionAndUnwrapsTheAnswer)
{
    ollamaAnswers = {QStringLiteral("  \"Testo formale.\"  ")};
    EXPECT_EQ(Cleaner::transform(env(), QStringLiteral("ciao"), QStringLiteral("Rendi formale")),
        QStringLiteral("Testo formale."));
    EXPECT_EQ(promptOf(backend.received().last()),
              QStringLiteral("Rendi formale\n\nRestituisci SOLO il testo trasformato, senza commenti, spiegazioni o "
                             "virgolette attorno.\n\nTesto:\nciao\n\nTesto trasformato:"));
}

// Level "none" needs no engine whatever the other settings. Otherwise the local engine is spared
// only when the cloud is enabled and a token exists; either one alone is not enough.
TEST_F(CleanerTest, NeedsLocalEngine)
{
    struct Row {
        const char* name;
        QString level;
        bool cloud;
        bool signedIn;
        bool expected;
    } rows[] = {
        {"level none", QStringLiteral("none"), false, false, false},
        {"cloud off", QStringLiteral("medium"), false, true, true},
        {"signed out", QStringLiteral("light"), true, false, true},
        {"signed in with cloud", QStringLiteral("high"), true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets all three inputs, so nothing carries over from the row before.
        writeSetting(UserDefaults::standard(), SettingsKeys::cleanupLevel, row.level);
        writeSetting(UserDefaults::standard(), SettingsKeys::cleanupCloud, row.cloud);
        env().token = row.signedIn ? std::optional<QString>(QStringLiteral("t")) : std::nullopt;
        EXPECT_EQ(Cleaner::needsLocalEngine(env()), row.expected);
    }
}

TEST_F(CleanerTest, OllamaWarmUpIsSentWhenNoModelIsInstalled)
{
    Cleaner::warmUp(env());
    // The request may arrive after warmUp() has returned, so the test polls for up to 200 × 10 ms,
    // about two seconds, and stops at the first one.
    for (int i = 0; i < 200 && backend.count("/api/generate") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(backend.count("/api/generate"), 1);
    // keys() returns the names sorted, so the expected list is alphabetical whatever order the
    // body was built in. It also proves that no prompt is sent.
    EXPECT_EQ(QJsonDocument::fromJson(backend.received().last().body).object().keys(),
              (QStringList{QStringLiteral("keep_alive"), QStringLiteral("model")}));
}

TEST_F(CleanerTest, StreamingFromOllamaWhenNoModelIsInstalled)
{
    StandInServer ollama;
    ollama.post("/api/generate", [](const httplib::Request&, httplib::Response& response) {
        // The chunk boundary falls inside the key "response", so the client has to join chunks
        // before it splits lines. The answer is wrapped in quotes that must not reach the typed
        // text.
        respondChunks(response, {"{\"response\":\"\\\"Allora,\"}\n{\"resp", "onse\":\" domani.\\\"\"}\n{\"response\":\"\",\"done\":true}\n"},
                      5, "application/x-ndjson");
    });
    ASSERT_TRUE(ollama.start());
    env().ollamaURL = QUrl(ollama.baseUrl() + QStringLiteral("/api/generate"));
    QStringList typed;
    const auto outcome = Cleaner::cleanStreaming(
        env(), kRaw, CleanupContext::message, std::nullopt, [&](const QString& delta) { typed << delta; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->text, QStringLiteral("Allora, domani."));
    EXPECT_TRUE(outcome->quoteOpened);
    // The final line with done set to true marks the stream as finished.
    EXPECT_FALSE(outcome->incomplete);
    EXPECT_EQ(typed.value(0), QStringLiteral("Allora,"));
    // Five characters fall under the cleanup length limit, so there is no outcome.
    EXPECT_FALSE(
        Cleaner::cleanStreaming(env(), QStringLiteral("corto"), CleanupContext::message, std::nullopt, {}).has_value());
}
