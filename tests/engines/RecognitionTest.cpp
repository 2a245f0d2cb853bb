/*
 * Drives cloud recognition and the choice between the cloud and the local whisper server, against
 * a fake backend that records the upload and answers as the test tells it. A clip goes through
 * optional AAC compression into a multipart body, and the reply becomes either text or an error
 * that carries the HTTP status. SpeechRecognizer sits on top: it goes local without an account,
 * for a clip that is too big, by setting, or after a cloud failure. The backend's handler and the
 * test share the members of the fixture, guarded by a mutex.
 */
#include "core/SettingsKeys.h"
#include "engines/CloudRecognition.h"
#include "engines/SpeechRecognizer.h"

#include "EngineFixture.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/FakeAacEncoder.h"

#include <httplib.h>

// The fixture plays the recognition endpoint. A test sets reply, status and delayMs before a call,
// and reads lastParts, lastContentType and asrCalls after it.
class RecognitionTest : public EngineFixture {
protected:
    void SetUp() override
    {
        audioTools = encoder;
        EngineFixture::SetUp();
        backend.post("/api/asr", [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on a thread of the HTTP server, so it takes the mutex. The lock
            // lasts until the reply is filled in, the delay included, so a test that wants to
            // change the reply waits for a slow request to finish.
            std::lock_guard lock(mutex);
            // Emptied first, so that a part missing from this request is not found among those of
            // the one before.
            lastParts.clear();
            // In a multipart request httplib lists plain fields here as well, with no file name
            // and no content type. That is why a field such as seconds is recorded as ";;2.00".
            for (const auto& [name, file] : request.files)
                lastParts.insert(QByteArray::fromStdString(name),
                                 QByteArray::fromStdString(file.filename + ";" + file.content_type + ";" + file.content));
            ++asrCalls;
            lastContentType = QByteArray::fromStdString(request.get_header_value("Content-Type"));
            if (delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            respondJson(response, reply, status);
        });
        startBackend();
        env().token = QStringLiteral("tok-9");
    }
    // Calls share one path and replace its content, so a clip is valid until the next call. The
    // file is closed, and so fully written, when the function returns.
    QString writeClip(const QByteArray& bytes)
    {
        const QString path = testHome() + QStringLiteral("/clip.wav");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Lists the temporary files made for compression; an empty list shows that they were removed.
    QStringList leftoverTemporaries() const
    {
        return QDir(temporaryDirectory()).entryList({QStringLiteral("qv-asr-*")});
    }

    std::mutex mutex;
    QByteArray reply = R"({"text":"Ciao dal cloud"})";
    int status = 200;
    int delayMs = 0;
    QByteArray lastContentType;
    QMap<QByteArray, QByteArray> lastParts; // name -> filename;content type;content
    int asrCalls = 0;
    std::shared_ptr<FakeAacEncoder> encoder = std::make_shared<FakeAacEncoder>(); // the environment's audio tools
    // Refers to the object that encoder owns, so it must stay declared after encoder: members are
    // initialised in the order of declaration.
    FakeAacEncoder& tools = *encoder;
};

TEST_F(RecognitionTest, CloudBodyForASmallClip)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("it"));
    const QByteArray clip = makeWav(2);
    // Spells out the body byte for byte: the file comes first, then the length with two decimals,
    // the language and the prompt, and at last the closing boundary.
    const QByteArray expected = "--Quenvale-T"
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\n"
        + clip + "\r\n--Quenvale-T\r\nContent-Disposition: form-data; name=\"seconds\"\r\n\r\n2.00\r\n--Quenvale-T"
                 "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nit\r\n--Quenvale-T"
                 "\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\nTrascrizione in italiano, con punteggiatura "
                 "corretta.\r\n--Quenvale-T--\r\n";
    EXPECT_EQ(CloudRecognition::uploadBody(env(), clip, clip, false, "Quenvale-T"), expected);

    const auto result = CloudRecognition::transcribeCloud(env(), clip, QStringLiteral("tok-9"), false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result.text, QStringLiteral("Ciao dal cloud"));
    // Two seconds of sound are below the compression threshold, so the encoder is not asked.
    EXPECT_TRUE(tools.calls.isEmpty());
    const auto request = backend.received().last();
    EXPECT_EQ(request.path, QByteArray("/api/asr"));
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer tok-9"));
    // The real request draws a new boundary, so just its beginning can be compared.
    EXPECT_TRUE(lastContentType.startsWith("multipart/form-data; boundary=Quenvale-"));
    EXPECT_EQ(asrCalls, 1);
    EXPECT_EQ(lastParts.value("file"), "audio.wav;audio/wav;" + clip);
    EXPECT_EQ(lastParts.value("seconds"), QByteArray(";;2.00"));
    EXPECT_EQ(lastParts.value("language"), QByteArray(";;it"));
    EXPECT_EQ(lastParts.value("prompt"), QByteArray(";;Trascrizione in italiano, con punteggiatura corretta."));
}

TEST_F(RecognitionTest, CompressionThresholdAndFailures)
{
    QByteArray below = makeWav(1);
    // Zeros fill the clip up to one byte below the threshold. They lie after the data chunk, so
    // the clip still lasts one second.
    below.append(QByteArray(CloudRecognition::compressionThreshold - 1 - below.size(), '\0'));
    ASSERT_TRUE(CloudRecognition::transcribeCloud(env(), below, QStringLiteral("t"), false).ok());
    EXPECT_TRUE(tools.calls.isEmpty());
    EXPECT_TRUE(lastParts.value("file").startsWith("audio.wav;audio/wav;RIFF"));

    // One more byte reaches the threshold exactly, and that is already enough for compression.
    const QByteArray at = below + QByteArray(1, '\0');
    ASSERT_TRUE(CloudRecognition::transcribeCloud(env(), at, QStringLiteral("t"), false).ok());
    ASSERT_EQ(tools.calls.size(), 1);
    // The encoder is given a .wav file, and not the bytes in memory.
    EXPECT_TRUE(tools.calls[0].endsWith(QStringLiteral(".wav @32000")));
    EXPECT_EQ(lastParts.value("file"), "audio.m4a;audio/mp4;" + tools.output);
    EXPECT_EQ(lastParts.value("seconds"), QByteArray(";;1.00")); // from the WAV, not the AAC
    EXPECT_TRUE(CloudRecognition::uploadBody(env(), at, tools.output, true, "B")
                    .startsWith("--B\r\nContent-Disposition: form-data; name=\"file\"; "
                                "filename=\"audio.m4a\"\r\nContent-Type: audio/mp4\r\n\r\n"));
    // The fake's output is so small that it is logged as 0 KB.
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: caricamento 0 KB in AAC invece di 120 KB in WAV")));

    // A failing encoder does not fail the dictation: the reason is logged and the uncompressed
    // clip is sent.
    tools.failure = QStringLiteral("ffmpeg uscito con codice 1");
    ASSERT_TRUE(CloudRecognition::transcribeCloud(env(), at, QStringLiteral("t"), false).ok());
    EXPECT_TRUE(lastParts.value("file").startsWith("audio.wav;audio/wav;"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: compressione fallita (ffmpeg uscito con codice 1) → mando il WAV")));

    tools.failure.clear();
    tools.output = QByteArray(at.size(), 'b'); // not smaller: the WAV goes
    ASSERT_TRUE(CloudRecognition::transcribeCloud(env(), at, QStringLiteral("t"), false).ok());
    EXPECT_TRUE(lastParts.value("file").startsWith("audio.wav;audio/wav;"));
    // Covers the three outcomes above: compressed, failed, and not smaller.
    EXPECT_TRUE(leftoverTemporaries().isEmpty());
}

TEST_F(RecognitionTest, RealEncoderMakesASmallerUpload)
{
    // A missing ffmpeg fails the test instead of skipping it, so the real encoder cannot go
    // untested unnoticed.
    if (!haveProgram(QStringLiteral("ffmpeg")))
        FAIL() << "ffmpeg is needed for this test (Debian package ffmpeg)";
    // An environment given no audio tools has ones that say unavailable: the upload is encoded by ffmpeg itself.
    const FakeEngineEnvironment plain(UserDefaults::standard());
    ASSERT_FALSE(plain.audioTools()->isAvailable());
    const QByteArray clip = makeWav(10);
    const auto compressed = CloudRecognition::compressForUpload(plain, clip);
    ASSERT_TRUE(compressed.has_value());
    EXPECT_LT(compressed->size(), clip.size());
    // An MP4 file begins with a four-byte box size, so its type stands at offset 4.
    EXPECT_EQ(compressed->mid(4, 4), QByteArray("ftyp")); // an MP4 container
    EXPECT_TRUE(leftoverTemporaries().isEmpty());
}

TEST_F(RecognitionTest, CloudFailuresCarryTheStatus)
{
    // A reply with status 200 still counts as a failure when no text can be read from it, and the
    // error then says 200. With no reply in time there is no status, and the error says 0. An
    // error status wins over the text that comes with it.
    struct Row {
        const char* name;
        int status;
        QByteArray reply;
        int delayMs;
        int expectedStatus;
    } rows[] = {
        {"empty object", 200, "{}", 0, 200},
        {"server error with text", 500, R"({"text":"no"})", 0, 500},
        {"malformed", 200, "{\"text\":", 0, 200},
        {"too slow", 200, R"({"text":"tardi"})", 1500, 0},
    };
    EngineTimeouts timeouts = env().limits;
    // The limit of 500 ms lies well below the 1500 ms delay of the last row, and the other rows
    // answer without delay.
    timeouts.cloudRecognition = std::chrono::milliseconds(500);
    env().limits = timeouts;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The handler reads these three on its own thread, so they change together under the
            // lock. The block ends before the request is sent; holding the lock longer would block
            // the handler and run into the time limit.
            std::lock_guard lock(mutex);
            status = row.status;
            reply = row.reply;
            delayMs = row.delayMs;
        }
        const auto result = CloudRecognition::transcribeCloud(env(), makeWav(1), QStringLiteral("t"), false);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error.code, EngineError::cloudHttp);
        EXPECT_EQ(result.error.description, QStringLiteral("worker asr HTTP %1").arg(row.expectedStatus));
    }
}

// Walks through the choices in one sequence, where each step changes a setting or the account and
// the later steps build on what the earlier ones left.
TEST_F(RecognitionTest, EngineChoiceAndFallBacks)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::debugMode, true);
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("en"));
    // The blanks around the text are there on purpose: the results below come back trimmed. The
    // wording also tells which engine has answered.
    qputenv("STANDIN_WHISPER_REPLY", R"({"text":" dal server locale "})");

    auto result = SpeechRecognizer::transcribe(environment(), writeClip(makeWav(1)));
    EXPECT_EQ(result.text, QStringLiteral("Ciao dal cloud"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("asr: cloud \\d+ ms")).match(engineLog()).hasMatch());

    // Without a token there is no account, so the clip goes to the local server and the log gives
    // the reason.
    env().token.reset();
    result = SpeechRecognizer::transcribe(environment(), writeClip(makeWav(1)));
    EXPECT_EQ(result.text, QStringLiteral("dal server locale"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: locale (nessun account)")));

    env().token = QStringLiteral("t");
    // A failing encoder makes the whole WAV travel to the backend, so the clip at the limit is
    // really uploaded at full size.
    tools.failure = QStringLiteral("niente AAC");
    QByteArray limit = makeWav(1);
    // Pads the clip to exactly the limit, which the cloud still accepts. The byte appended further
    // down makes it 20971521, the size in the log line, and sends it to the local server.
    limit.append(QByteArray(SpeechRecognizer::cloudClipLimit - limit.size(), '\0'));
    const int cloudBefore = asrCalls;
    EXPECT_TRUE(SpeechRecognizer::transcribe(environment(), writeClip(limit)).ok());
    // Counts the backend's calls, to show that the clip at the limit went to the cloud.
    EXPECT_EQ(asrCalls, cloudBefore + 1);
    limit.append('\0');
    EXPECT_EQ(SpeechRecognizer::transcribe(environment(), writeClip(limit)).text, QStringLiteral("dal server locale"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: locale (clip troppo grande (20971521 byte))")));

    writeSetting(UserDefaults::standard(), SettingsKeys::asrEngine, QStringLiteral("locale"));
    EXPECT_EQ(
        SpeechRecognizer::transcribe(environment(), writeClip(makeWav(1))).text, QStringLiteral("dal server locale"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: locale (asrEngine=locale)")));
    // Without this the setting would keep the next steps local, and the server error would never
    // be met.
    removeSetting(UserDefaults::standard(), SettingsKeys::asrEngine);

    {
        std::lock_guard lock(mutex);
        status = 500;
        reply = R"({"error":"boom"})";
    }
    EXPECT_EQ(
        SpeechRecognizer::transcribe(environment(), writeClip(makeWav(1))).text, QStringLiteral("dal server locale"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("asr: cloud fallito (worker asr HTTP 500) → locale")));

    // With the fall-back switched off, the cloud's error reaches the caller instead of a local
    // text.
    writeSetting(UserDefaults::standard(), SettingsKeys::asrCloudFallbackLocal, false);
    // The steps above left a local server running. It is stopped here so that a process id
    // afterwards could only mean a new start.
    WhisperServer::stop();
    result = SpeechRecognizer::transcribe(environment(), writeClip(makeWav(1)));
    EXPECT_EQ(result.error.code, EngineError::cloudHttp);
    EXPECT_FALSE(WhisperServer::processId()); // the local server was not contacted

    result = SpeechRecognizer::transcribe(environment(), testHome() + QStringLiteral("/missing.wav"));
    // A clip that cannot be read is reported as such, and not as a failure of an engine.
    EXPECT_EQ(result.error.code, EngineError::fileUnreadable);
}
