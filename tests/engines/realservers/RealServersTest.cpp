#include "core/SettingsKeys.h"
#include "engines/CloudRecognition.h"
#include "engines/EngineTimeouts.h"
#include "engines/LineStream.h"
#include "engines/LlamaServer.h"
#include "engines/StreamLineParsers.h"
#include "engines/WhisperServer.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/FakeEngineEnvironment.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/TinyModels.h"

#include "../EngineTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class RealServersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString missing = missingRealServers();
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        m_environment = std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
        env().whisperPath = realServerBin() + QStringLiteral("/whisper-server");
        env().llamaPath = realServerBin() + QStringLiteral("/llama-server");
        env().whisperPort = freeLoopbackPort();
        env().llamaPort = freeLoopbackPort();
        EngineTimeouts timeouts;
        timeouts.whisperReady = peerDeadline;
        timeouts.engineReadyWait = peerDeadline;
        timeouts.whisperPoll = std::chrono::milliseconds(50);
        timeouts.llamaPoll = std::chrono::milliseconds(50);
        // The tiny model answers at once; a machine busy with other work may still take its time.
        timeouts.cloudRecognition = peerDeadline;
        env().limits = timeouts;
        writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("it"));
    }
    void TearDown() override
    {
        WhisperServer::stop();
        LlamaServer::stop();
    }

    // The environment every engine call of the case runs in, as a reference and held.
    FakeEngineEnvironment& env() { return *m_environment; }
    const std::shared_ptr<FakeEngineEnvironment>& environment() const { return m_environment; }

    QString speechModel(const QString& name, int trailingBytes = 0)
    {
        const QString path = testHome() + QLatin1Char('/') + name;
        QString error;
        EXPECT_TRUE(writeTinySpeechModel(path, &error, trailingBytes)) << error.toStdString();
        return path;
    }

private:
    std::shared_ptr<FakeEngineEnvironment> m_environment;
};

// The program's own command line (beam size, host, port) and request (language, prompt, response format)
// are accepted, and a text longer than the server's 60-character segments comes back whole: no word cut.
TEST_F(RealServersTest, TheSpeechServerAnswersTheWholeSentence)
{
    env().asrModel = speechModel(QStringLiteral("tiny-speech.bin"));
    env().dictionaryTerms = { QStringLiteral("Quenvale") }; // a prompt goes with the request
    const LogMark mark;
    const RecognitionResult result = transcribeLocal(environment(), makeWav(5), false);
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString() << "\n" << mark.since().toStdString();
    EXPECT_EQ(*result.text, tinyModelSentence);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("whisper-server spawn pid=")));

    // An unknown language is transcribed anyway, as a user's stored one that the server lacks would be.
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("xx"));
    const RecognitionResult unknown = transcribeLocal(environment(), makeWav(2), false);
    ASSERT_TRUE(unknown.ok()) << unknown.error.description.toStdString();
    EXPECT_EQ(*unknown.text, tinyModelSentence);
}

// A model the server refuses while loading ends it at once: the dictation says why, with the server's own
// last line, instead of waiting for it and calling it unresponsive; the log keeps its last lines.
TEST_F(RealServersTest, ASpeechServerThatEndsWhileLoadingIsReportedAtOnce)
{
    env().asrModel = speechModel(QStringLiteral("tiny-speech-damaged.bin"), 4096);
    const LogMark mark;
    const RecognitionResult result = transcribeLocal(environment(), makeWav(2), false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error.code, EngineError::serverNotResponding);
    EXPECT_TRUE(result.error.description.startsWith(QStringLiteral("whisper-server si è chiuso all'avvio (codice ")))
        << result.error.description.toStdString();
    EXPECT_TRUE(result.error.description.contains(QStringLiteral("whisper_init"))
        || result.error.description.contains(QStringLiteral("failed to")))
        << result.error.description.toStdString();
    EXPECT_TRUE(mark.waitFor(QStringLiteral("whisper-server terminato da solo (codice ")))
        << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("unknown tensor"))) << mark.since().toStdString();
}

// A voice-activity model in the right layout that the server cannot use makes its requests fail: the
// server is started again without it and the dictation is answered.
TEST_F(RealServersTest, ASpeechServerFailingWithItsVoiceActivityModelGoesOnWithout)
{
    env().asrModel = speechModel(QStringLiteral("tiny-speech.bin"));
    const QString vad = testHome() + QStringLiteral("/ggml-silero-v5.1.2.bin");
    {
        QFile file(vad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("lmgg") + QByteArray(4096, '\x7f'));
    }
    env().vadModel = vad;
    const LogMark mark;
    const RecognitionResult result = transcribeLocal(environment(), makeWav(3), false);
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString() << "\n" << mark.since().toStdString();
    EXPECT_EQ(*result.text, tinyModelSentence);
    EXPECT_FALSE(WhisperServer::vadActive());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("VAD: whisper-server fallisce con ggml-silero-v5.1.2.bin")))
        << mark.since().toStdString();
}

// The language-model server with the program's command line: health, then the blocking and the streamed
// chat completions, read as the cleanup reads them.
TEST_F(RealServersTest, TheLanguageModelServerAnswersBothChatForms)
{
    const QString model = testHome() + QStringLiteral("/tiny-cleanup.gguf");
    QString error;
    ASSERT_TRUE(writeTinyLanguageModel(model, 0, &error)) << error.toStdString();
    env().cleanupModel = model;
    LlamaServer::start(env());
    ASSERT_TRUE(LlamaServer::waitUntilReady(env(), peerDeadline));
    const std::optional<QString> answer = LlamaServer::chat(env(), QStringLiteral("Pulisci: ciao"), peerDeadline);
    ASSERT_TRUE(answer.has_value()) << "the blocking reply did not parse";
    EXPECT_EQ(answer->trimmed(), tinyCleanedSentence);

    QStringList deltas;
    const auto streamed = LineStream::runLineStream(
        LlamaServer::embeddedChatRequest(env(), QStringLiteral("Pulisci: ciao")),
        StreamLineParsers::parseServerStreamLine, 1000, [&](const QString& delta) { deltas.append(delta); },
        env().timeouts());
    ASSERT_TRUE(streamed.has_value()) << "no streamed text";
    EXPECT_EQ(streamed->text.trimmed(), tinyCleanedSentence);
    EXPECT_FALSE(streamed->incomplete);
    EXPECT_GT(deltas.size(), 1) << "the answer came in one piece, not streamed";
}

// A model the language-model server cannot load ends it: the wait for it ends then, with the server's
// last lines in the log.
TEST_F(RealServersTest, ALanguageModelServerThatEndsWhileLoadingIsSeenAtOnce)
{
    const QString model = testHome() + QStringLiteral("/tiny-cleanup-damaged.gguf");
    {
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("GGUF") + QByteArray(64, '\xff'));
    }
    env().cleanupModel = model;
    const LogMark mark;
    LlamaServer::start(env());
    EXPECT_FALSE(LlamaServer::waitUntilReady(env(), peerDeadline));
    EXPECT_TRUE(LlamaServer::endedByItself());
    EXPECT_TRUE(mark.waitFor(QStringLiteral("llama-server terminato da solo (codice "))) << mark.since().toStdString();
}

// The signed-in road: the project's own backend, given a speech model, answers /api/asr through a
// whisper-server of its own, and the program's cloud request gets the whole sentence back.
TEST_F(RealServersTest, TheBackendRecognisesThroughAWhisperServerOfItsOwn)
{
    BackendProcess backend;
    backend.setExtraArguments(
        { QStringLiteral("--asr-model"), speechModel(QStringLiteral("tiny-speech-backend.bin")) });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("riconoscimento@example.com"));
    ASSERT_FALSE(token.isEmpty());
    env().apiBase = backend.baseUrl();
    const RecognitionResult result = CloudRecognition::transcribeCloud(env(), makeWav(2), token, false);
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(result.text->trimmed(), tinyModelSentence);
    // Without a token it is refused, as every account route is.
    EXPECT_FALSE(CloudRecognition::transcribeCloud(env(), makeWav(1), QStringLiteral("not-a-token"), false).ok());
    backend.stop();
    EXPECT_TRUE(backend.endedCleanly());
}

} // namespace
