#include "core/SettingsKeys.h"
#include "engines/WhisperServer.h"

#include "EngineFixture.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"

#include <httplib.h>

using WhisperServerTest = EngineFixture;

namespace {
QByteArray argsText(const QStringList& args)
{
    return (args.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// A voice-activity model file: the ggml magic the server checks first, then anything.
QString vadModelFile(const QString& name, const QByteArray& head = "lmgg")
{
    const QString path = testHome() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The default head passes for a model. Another head, such as "<htm", makes a file that is
    // refused before the server ever sees it.
    file.write(head + QByteArray(64, '\0'));
    return path;
}
} // namespace

TEST_F(WhisperServerTest, CommandLineWithAndWithoutVoiceActivity)
{
    env().vadModel = vadModelFile(QStringLiteral("ggml-silero-v5.1.2.bin"));
    WhisperServer::start(environment());
    ASSERT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline));
    const QString port = QString::number(env().whisperPort);
    // The count depends on the machine that runs the test, so it is computed here and not written
    // into the expected list.
    const QString threads = QString::number(WhisperServer::threadCount(int(std::thread::hardware_concurrency())));
    EXPECT_EQ(awaitRecorded(QStringLiteral("whisper-server.args")),
        argsText({ "-m", env().asrModel, "--host", "127.0.0.1", "--port", port, "-bs", "5", "-t", threads, "--vad",
            "-vm", *env().vadModel, "-vt", "0.5", "-vspd", "120", "-vp", "200" }));
    // Waiting threads sleep rather than spin.
    EXPECT_EQ(awaitRecorded(QStringLiteral("whisper-server.env")), QByteArray("OMP_WAIT_POLICY=passive"));
    // Once loaded it is warmed with a short silent clip, before any dictation.
    EXPECT_TRUE(WhisperServer::waitForWarmUp(peerDeadline));
    EXPECT_EQ(awaitRecorded(QStringLiteral("inference.file")), WhisperServer::silentClip());
    EXPECT_TRUE(WhisperServer::vadActive());
    const auto pid = WhisperServer::processId();
    ASSERT_TRUE(pid);
    // The log names the pid, so a server can be traced from its start.
    EXPECT_TRUE(engineLog().contains(QStringLiteral("whisper-server spawn pid=%1").arg(*pid)));

    WhisperServer::stop();
    EXPECT_FALSE(WhisperServer::vadActive());
    writeSetting(UserDefaults::standard(), SettingsKeys::vadEnabled, false);
    // The record of the first start has to go, or awaitRecorded could return the old command line
    // before the second server has written its own.
    forget(QStringLiteral("whisper-server.args"));
    WhisperServer::start(environment());
    EXPECT_EQ(awaitRecorded(QStringLiteral("whisper-server.args")),
              argsText({"-m", env().asrModel, "--host", "127.0.0.1", "--port", port, "-bs", "5", "-t", threads}));
    EXPECT_FALSE(WhisperServer::vadActive());
    EXPECT_TRUE(engineLog().contains(QStringLiteral("VAD non disponibile: whisper-server parte senza (fallback RMS attivo)")));

    writeSetting(UserDefaults::standard(), SettingsKeys::vadEnabled, true);
    writeSetting(UserDefaults::standard(), SettingsKeys::vadThreshold, 0.35);
    // The port is at index 5, so nine items from there run up to "-vt" at index 13, and the
    // threshold itself is at index 14, where the next check looks for it.
    EXPECT_EQ(WhisperServer::launchArguments(UserDefaults::standard(), QStringLiteral("m"), 8765, QStringLiteral("v")).mid(5, 9),
              (QStringList{"8765", "-bs", "5", "-t", threads, "--vad", "-vm", "v", "-vt"}));
    EXPECT_EQ(WhisperServer::launchArguments(UserDefaults::standard(), QStringLiteral("m"), 8765, QStringLiteral("v")).value(14),
              QStringLiteral("0.35"));

    // Half the cores, at least one and at most four.
    const std::pair<int, int> cores[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 4, 2 }, { 8, 4 }, { 64, 4 } };
    // The 0 matters because hardware_concurrency may return 0 when the number of cores is not
    // known.
    for (const auto& [count, expected] : cores)
        EXPECT_EQ(WhisperServer::threadCount(count), expected) << count << " cores";
}

// A voice-activity model that makes the server hang is tried at the start with a silent clip and left out
// before the first dictation, which is then answered at once instead of after the request's time limit.
TEST_F(WhisperServerTest, AVoiceActivityModelThatHangsIsDroppedAtStart)
{
    EngineTimeouts timeouts = env().limits;
    // The request limit is kept long and the probe's limit short, at two seconds, so that a quick
    // drop of the model can come only from the probe.
    timeouts.whisperRequest = peerDeadline;
    timeouts.whisperVadProbe = std::chrono::milliseconds(2000);
    env().limits = timeouts;
    env().vadModel = vadModelFile(QStringLiteral("vad-lento.bin"));
    qputenv("STANDIN_WHISPER_SLOW_WITH_VAD", "1");
    WhisperServer::start(environment());
    // The drop happens after start has returned, so it is waited for.
    ASSERT_TRUE(waitFor([] { return !WhisperServer::vadActive(); })) << "the model was not dropped at the start";
    EXPECT_TRUE(engineLog().contains(QStringLiteral("VAD: la prova all'avvio non riesce")));
    EXPECT_TRUE(
        engineLog().contains(QStringLiteral("VAD: whisper-server fallisce con vad-lento.bin; riavvio senza VAD")));
    // The new server, started without the model, has written its command line.
    EXPECT_TRUE(waitFor([&] {
        // A record that is empty or not yet there also lacks "--vad", so it must hold something
        // before its content counts.
        const QByteArray args = recorded(QStringLiteral("whisper-server.args"));
        return !args.isEmpty() && !args.contains("--vad");
    }));
    const RecognitionResult result = transcribeLocal(environment(), makeWav(1), false);
    // Cleared before the assertion, which would leave the test on failure with the variable still
    // set.
    qunsetenv("STANDIN_WHISPER_SLOW_WITH_VAD");
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(*result.text, QStringLiteral("ciao mondo"));
}

TEST_F(WhisperServerTest, HealthNeedsOurOwnProcessAndAnyReply)
{
    // Another program answering on the port does not count before we started one.
    StandInServer other;
    other.get("/", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    ASSERT_TRUE(other.start());
    env().whisperPort = other.port();
    // The other program would answer any request, but the check comes out negative without asking
    // it, as the count of 0 shows.
    EXPECT_FALSE(WhisperServer::isHealthy(env()));
    EXPECT_EQ(other.count("/"), 0);

    // The other program still holds its port, so our own server needs a different one.
    env().whisperPort = freeLoopbackPort();
    WhisperServer::start(environment());
    ASSERT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline)); // the stand-in answers 404: healthy
}

TEST_F(WhisperServerTest, StartsLeaveALoadingServerAloneAndReplaceADeadOne)
{
    // Loading lasts a minute, far longer than the test, so the server is alive but not ready
    // during all the starts below.
    qputenv("STANDIN_LOADING_MS", "60000");
    WhisperServer::start(environment());
    const auto first = WhisperServer::processId();
    ASSERT_TRUE(first);
    WhisperServer::start(environment());
    EXPECT_EQ(WhisperServer::processId(), first);
    std::vector<std::thread> threads;
    // Starts from several threads at once must also end with the one process that is already
    // loading, and not with a second one on the same port.
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([this] { WhisperServer::start(environment()); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(WhisperServer::processId(), first);

    ::kill(*first, SIGKILL);
    // The death is noticed with a delay, so this waits up to two seconds for the process id to
    // disappear before the next start.
    for (int i = 0; i < 200 && WhisperServer::processId(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WhisperServer::start(environment());
    const auto second = WhisperServer::processId();
    ASSERT_TRUE(second);
    // A dead server does not block a new start, whereas a loading one does.
    EXPECT_NE(second, first);
}

TEST_F(WhisperServerTest, TranscribesWithTheExactMultipartBody)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("it"));
    const QByteArray clip = makeWav(1.5);
    // Unlike the cloud's body, this one has no length field, and it asks for a JSON reply without
    // token times after the prompt.
    const QByteArray expected
        = "--Quenvale-T"
          "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\n"
        + clip
        + "\r\n--Quenvale-T\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nit\r\n--Quenvale-T"
          "\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\nTrascrizione in italiano, con punteggiatura "
          "corretta.\r\n--Quenvale-T\r\nContent-Disposition: form-data; name=\"response_format\"\r\n\r\njson\r\n"
          "--Quenvale-T\r\nContent-Disposition: form-data; name=\"token_timestamps\"\r\n\r\nfalse\r\n"
          "--Quenvale-T--\r\n";
    EXPECT_EQ(WhisperServer::inferenceBody(env(), clip, "Quenvale-T"), expected);

    const RecognitionResult result = transcribeLocal(environment(), clip, false);
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(*result.text, QStringLiteral("ciao mondo")); // blanks trimmed, the line break is a blank
    EXPECT_TRUE(recorded(QStringLiteral("inference.ctype")).startsWith("multipart/form-data; boundary=Quenvale-"));
    // The recorded parts show names, file name and type in the order sent; the contents are
    // checked separately.
    EXPECT_EQ(recorded(QStringLiteral("inference.parts")),
        QByteArray("file;audio.wav;audio/wav\nlanguage;;\nprompt;;\nresponse_format;;\ntoken_timestamps;;\n"));
    EXPECT_EQ(recorded(QStringLiteral("inference.file")), clip);
    EXPECT_EQ(recorded(QStringLiteral("inference.response_format")), QByteArray("json"));

    // An empty prompt leaves the others.
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("en"));
    // English without glossary terms has an empty prompt. The part is then left out altogether and
    // not sent with an empty value.
    ASSERT_TRUE(transcribeLocal(environment(), clip, false).ok());
    EXPECT_EQ(recorded(QStringLiteral("inference.parts")),
        QByteArray("file;audio.wav;audio/wav\nlanguage;;\nresponse_format;;\ntoken_timestamps;;\n"));
}

TEST_F(WhisperServerTest, UnusableRepliesAndAMissingServer)
{
    // With an error status the description adds the status and the server's own message. With
    // status 200 there is nothing to quote, so a body that is broken JSON, has no string as text
    // or is not UTF-8 gives the common words alone.
    struct Row {
        const char* name;
        QByteArray status;
        QByteArray reply;
        QString says; // after the common words, when the server refused
    } rows[] = {
        { "error object", "500", R"({"error":"failed to read audio"})",
            QStringLiteral(" (HTTP 500: failed to read audio)") },
        { "refused request (the server's plain 400)", "400", R"({"text":"not this"})",
            QStringLiteral(" (HTTP 400: Invalid request)") },
        { "malformed", "200", R"({"text": "a)", {} },
        { "text not a string", "200", R"({"text":null})", {} },
        { "invalid utf-8", "200", "\xff\xfe", {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A running server would keep the variables of the row before. After the stop,
        // transcribeLocal starts a new one, which takes up the values set here.
        WhisperServer::stop();
        qputenv("STANDIN_WHISPER_STATUS", row.status);
        qputenv("STANDIN_WHISPER_REPLY", row.reply);
        const auto result = transcribeLocal(environment(), makeWav(1), false);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error.code, EngineError::invalidServerReply);
        EXPECT_EQ(result.error.description, QStringLiteral("risposta whisper-server non valida") + row.says);
    }

    WhisperServer::stop();
    EngineTimeouts timeouts = env().limits;
    // Shortens the wait for a server that will never be ready in the cases below.
    timeouts.whisperReady = std::chrono::milliseconds(300);
    env().limits = timeouts;
    // Without a usable speech model no process is started at all, and the error says so.
    env().usableASRModel = false;
    auto result = transcribeLocal(environment(), makeWav(1), false);
    EXPECT_EQ(result.error.code, EngineError::serverNotResponding);
    EXPECT_EQ(result.error.description, QStringLiteral("whisper-server non avviato: nessun modello vocale utilizzabile"));
    EXPECT_FALSE(WhisperServer::processId());

    // The message says why no server runs, not that one does not answer.
    env().usableASRModel = true;
    // The path points into a folder that does not exist, so the start itself fails. The error code
    // is the same as for the missing model; the description tells the two apart.
    env().whisperPath = testHome() + QStringLiteral("/assente/whisper-server");
    result = transcribeLocal(environment(), makeWav(1), false);
    EXPECT_EQ(result.error.code, EngineError::serverNotResponding);
    EXPECT_TRUE(result.error.description.startsWith(QStringLiteral("whisper-server non avviato: programma non trovato")))
        << result.error.description.toStdString();
    EXPECT_TRUE(engineLog().contains(QStringLiteral("Quenvale: impossibile avviare whisper-server: programma non trovato")));
}

TEST_F(WhisperServerTest, VoiceActivityModelArrivalRestartsTheServerWithIt)
{
    // With voice activity switched off, a missing model is no reason to fetch one.
    writeSetting(UserDefaults::standard(), SettingsKeys::vadEnabled, false);
    WhisperServer::ensureVADModel(environment(), Scheduler::main());
    EXPECT_FALSE(WhisperServer::vadDownloadRunning());
    writeSetting(UserDefaults::standard(), SettingsKeys::vadEnabled, true);
    env().vadModel = vadModelFile(QStringLiteral("vad.bin"));
    WhisperServer::ensureVADModel(environment(), Scheduler::main()); // already there: nothing to fetch
    EXPECT_FALSE(WhisperServer::vadDownloadRunning());

    // Now the setting is on but there is no model, so the server starts without it and is ready to
    // be replaced when the model arrives.
    env().vadModel.reset();
    WhisperServer::start(environment());
    const auto first = WhisperServer::processId();
    ASSERT_TRUE(first);
    EXPECT_FALSE(WhisperServer::vadActive());

    // A failed download is logged and the running server stays, as the unchanged process id shows.
    WhisperServer::vadModelDownloaded(
        environment(), EngineError { EngineError::transport, QStringLiteral("rete assente") });
    EXPECT_EQ(WhisperServer::processId(), first);
    EXPECT_TRUE(engineLog().contains(QStringLiteral("download VAD fallito: rete assente — si continua senza")));

    // The file has to be in place before the call that reports its arrival, because the restart
    // looks for it. No error, the nullopt below, stands for a finished download.
    env().vadModel = vadModelFile(QStringLiteral("vad.bin"));
    forget(QStringLiteral("whisper-server.args"));
    WhisperServer::vadModelDownloaded(environment(), std::nullopt);
    // The id is read right after the call without waiting, so the restart has already put the new
    // process in place when the call returns.
    const auto second = WhisperServer::processId();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(WhisperServer::vadActive());
    // The three arguments are matched together with their line breaks, so the model's path must
    // directly follow "-vm".
    EXPECT_TRUE(awaitRecorded(QStringLiteral("whisper-server.args"))
                    .contains("--vad\n-vm\n" + env().vadModel->toUtf8() + "\n"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("modello VAD pronto: riavvio whisper-server con --vad")));
}

TEST_F(WhisperServerTest, AVoiceActivityModelTheServerCannotUseIsLeftOut)
{
    // Not in the server's layout: never passed.
    env().vadModel = vadModelFile(QStringLiteral("vad-rotto.bin"), "<htm");
    WhisperServer::start(environment());
    ASSERT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline));
    EXPECT_FALSE(WhisperServer::vadActive());
    EXPECT_FALSE(awaitRecorded(QStringLiteral("whisper-server.args")).contains("--vad"));
    EXPECT_TRUE(engineLog().contains(QStringLiteral("VAD: vad-rotto.bin non è un modello VAD valido")));

    // In the layout, but the server fails every request with it: it is restarted without, and the same
    // dictation is answered.
    WhisperServer::stop();
    forget(QStringLiteral("whisper-server.args"));
    // This file has a valid head under a new name, so it gets past the check that stopped the one
    // before, and the log line can be told from the earlier one.
    env().vadModel = vadModelFile(QStringLiteral("vad-guasto.bin"));
    qputenv("STANDIN_WHISPER_STATUS_WITH_VAD", "500");
    WhisperServer::start(environment());
    // The answer arrives although the variable is still set: it affects a server that runs with
    // the model, and the replacement runs without.
    const RecognitionResult result = transcribeLocal(environment(), makeWav(1), false);
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(*result.text, QStringLiteral("ciao mondo"));
    EXPECT_FALSE(WhisperServer::vadActive());
    // The replacement has overwritten the record of the first command line by the time the
    // dictation is answered.
    EXPECT_FALSE(awaitRecorded(QStringLiteral("whisper-server.args")).contains("--vad"));
    EXPECT_TRUE(
        engineLog().contains(QStringLiteral("VAD: whisper-server fallisce con vad-guasto.bin; riavvio senza VAD")));
    // Left out from then on.
    WhisperServer::stop();
    // The model file is still there and still configured, so its absence after a fresh start shows
    // that the failure was remembered.
    WhisperServer::start(environment());
    EXPECT_FALSE(WhisperServer::vadActive());
    qunsetenv("STANDIN_WHISPER_STATUS_WITH_VAD");
}

// A server killed in the middle of a request (the system ended it) is replaced as a hung one is, and the
// dictation goes to the new one once.
TEST_F(WhisperServerTest, AServerKilledMidRequestIsReplacedAndTheDictationSentOnceMore)
{
    // A server that already runs would not see the variable set next.
    WhisperServer::stop();
    qputenv("STANDIN_WHISPER_DIE", (recordDir + QStringLiteral("/killed-once")).toUtf8());
    WhisperServer::start(environment());
    ASSERT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline));
    const auto killed = WhisperServer::processId();
    ASSERT_TRUE(killed);
    // The warm-up is a request of its own. It must be over, so that the request cut short is the
    // dictation.
    ASSERT_TRUE(WhisperServer::waitForWarmUp(peerDeadline));

    const auto result = transcribeLocal(environment(), makeWav(1), false);
    qunsetenv("STANDIN_WHISPER_DIE");
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(*result.text, QStringLiteral("ciao mondo"));
    const auto fresh = WhisperServer::processId();
    ASSERT_TRUE(fresh);
    // A new process id shows that the text came from a replacement and not from the killed server.
    EXPECT_NE(*fresh, *killed);
    EXPECT_TRUE(engineLog().contains(QStringLiteral("whisper-server terminato durante la richiesta")));
}

// A server that stops answering (a stopped process accepts connections and says nothing) is replaced
// while the dictation waits, and the dictation goes to the new one once; a server that hangs again is
// given up on, and a fresh one waits for the next dictation.
TEST_F(WhisperServerTest, AHungServerIsReplacedAndTheDictationSentOnceMore)
{
    EngineTimeouts timeouts = env().limits;
    timeouts.whisperRequest = peerDeadline; // the hang is found by the probes, well before this
    // The probe gives up after one second and the watch interval is 200 ms, so a hang shows within
    // seconds, long before the request's own limit.
    timeouts.whisperHangProbe = std::chrono::milliseconds(1000);
    timeouts.whisperWatch = std::chrono::milliseconds(200);
    env().limits = timeouts;
    struct Row {
        const char* name;
        bool stoppedBefore; // hung before the request, else while answering it
        bool hangsAgain;
    } rows[] = {
        { "hung before the dictation", true, false },
        { "hangs while transcribing", false, false },
        { "the new server hangs too", false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WhisperServer::stop();
        // The row's name is part of the path, so a mark left by one row does not count for the
        // next.
        const QString flag = recordDir + QStringLiteral("/hung-%1").arg(row.name);
        if (!row.stoppedBefore)
            qputenv("STANDIN_WHISPER_HANG", row.hangsAgain ? QByteArray("1") : flag.toUtf8());
        WhisperServer::start(environment());
        ASSERT_TRUE(WhisperServer::waitUntilReady(env(), peerDeadline));
        const auto hung = WhisperServer::processId();
        ASSERT_TRUE(hung);
        // Stopping the process during the warm-up would test the warm-up's failure and not the
        // dictation's.
        ASSERT_TRUE(WhisperServer::waitForWarmUp(peerDeadline));
        // A stopped process keeps its listening socket, so the system still accepts connections
        // for it while nothing is ever answered.
        if (row.stoppedBefore)
            ::kill(*hung, SIGSTOP);

        const auto result = transcribeLocal(environment(), makeWav(1), false);
        qunsetenv("STANDIN_WHISPER_HANG");
        // A process is expected here even when the retry failed, so that the next dictation finds
        // a server waiting.
        const auto fresh = WhisperServer::processId();
        ASSERT_TRUE(fresh);
        EXPECT_NE(*fresh, *hung);
        // Signal 0 sends nothing and just asks whether the process exists. It would still succeed
        // for an ended child that nobody has collected, so the old server must be both ended and
        // reaped. A stopped process does not act on SIGTERM until it is continued, so ending it
        // takes more than that signal.
        EXPECT_NE(::kill(*hung, 0), 0) << "the hung server still runs";
        if (row.hangsAgain) {
            ASSERT_FALSE(result.ok());
            // After the second hang the dictation fails with an error instead of being sent a
            // third time.
            EXPECT_EQ(result.error.code, EngineError::serverNotResponding);
            EXPECT_TRUE(engineLog().contains(QStringLiteral("whisper-server non risponde neanche dopo il riavvio")));
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
        EXPECT_EQ(*result.text, QStringLiteral("ciao mondo"));
        EXPECT_TRUE(engineLog().contains(QStringLiteral("whisper-server non risponde più: riavvio e nuovo tentativo")));
        // The next dictation goes straight to the new server.
        EXPECT_TRUE(transcribeLocal(environment(), makeWav(1), false).ok());
        // The same process id as before shows that a recovered server is kept and not restarted
        // again.
        EXPECT_EQ(WhisperServer::processId(), fresh);
    }
}
