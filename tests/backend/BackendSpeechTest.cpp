// Recognition through the backend's own whisper-server, as a busy service sees it: many requests in a
// row, a server that ends or stops answering, a stop while a request hangs, clients that give up, the
// longest dictation, and each server started as the program starts its own.
#include "BackendCalls.h"
#include "BackendContext.h"
#include "LoopbackExchange.h"
#include "ProcessorTime.h"
#include "engines/tuning/WhisperTuning.h"
#include "support/ServerPort.h"
#include "support/TestEnvironment.h"
#include "support/TinyModels.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

// Silence, 16 kHz mono 16-bit, as the program sends a clip: the tiny model answers its sentence whatever it
// hears.
QByteArray silentWav(quint32 seconds = 1)
{
    const quint32 samples = 16000 * seconds;
    QByteArray wav;
    const auto put32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    put32(36 + samples * 2);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(16000);
    put32(32000);
    put16(2);
    put16(16);
    wav.append("data");
    put32(samples * 2);
    wav.append(QByteArray(int(samples * 2), '\0'));
    return wav;
}

// The whisper-server the backend started: its only child process. 0 when there is none (yet).
pid_t speechChildOf(qint64 backend)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(backend));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child.trimmed())));
            if (!child.trimmed().isEmpty() && command.open(QIODevice::ReadOnly)
                && command.readAll().contains("whisper"))
                return pid_t(child.trimmed().toInt());
        }
    }
    return 0;
}

// As long as the backend lets its own speech server work without a word before taking it for stuck.
constexpr std::chrono::seconds idleServer { 30 };

// The backend's wait for a recognition's turn, here: longer than any busy machine takes to recognise the few
// clips queued at once. With the service's own few seconds, a loaded machine's slow recognitions made the queue
// refuse for its length what the cases expect it to take; how long the queue waits is BoundedQueue's to check.
constexpr std::chrono::seconds queueWait { 300 };

// Some connection to that loopback port is established.
bool connectedTo(quint16 port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray remote = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[3] == "01" && fields[2].endsWith(remote))
            return true;
    }
    return false;
}

class BackendSpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString missing = missingRealServers();
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        const QString model = testHome() + QStringLiteral("/tiny-speech-load.bin");
        QString error;
        ASSERT_TRUE(writeTinySpeechModel(model, &error)) << error.toStdString();
        backend.setExtraArguments({ QStringLiteral("--asr-model"), model, QStringLiteral("--asr-wait"),
            QString::number(queueWait.count()) });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("ascolto@example.com"));
        ASSERT_FALSE(token.isEmpty());
    }

    // A recognition's form as the program sends it.
    static QByteArray formOf(const QByteArray& wav)
    {
        return "--" + kBoundary
            + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
              "Content-Type: audio/wav\r\n\r\n"
            + wav + "\r\n--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nit\r\n--"
            + kBoundary + "--\r\n";
    }

    // One recognition as the program sends it; the status and the text.
    std::pair<int, QString> recognise(
        std::chrono::milliseconds timeout = peerDeadline, const QByteArray& wav = silentWav()) const
    {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/asr"));
        request.headers.append({ "Content-Type", "multipart/form-data; boundary=" + kBoundary });
        request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
        request.body = formOf(wav);
        request.timeout = timeout;
        const HttpResult result = HttpClient::perform(request);
        return { result.response.status, jsonOf(result.response).value(QStringLiteral("text")).toString() };
    }

    static inline const QByteArray kBoundary = "qvspeechboundary";
    BackendProcess backend;
    QString token;
};

TEST_F(BackendSpeechTest, ThreeHundredRecognitionsInARowAreEachAnswered)
{
    // Each request leaves a few hundred bytes of the server's output: a pipe nobody reads is full after
    // about 130 of them, and the server then stalls in its write.
    for (int i = 0; i < 300; ++i) {
        const auto [status, text] = recognise();
        ASSERT_EQ(status, 200) << "recognition " << i;
        ASSERT_EQ(text, tinyModelSentence) << "recognition " << i;
    }
    // The output went to the log beside the database.
    EXPECT_GT(QFileInfo(backend.databasePath() + QStringLiteral(".speech.log")).size(), 0);
}

TEST_F(BackendSpeechTest, ASpeechServerThatEndsOrStopsAnsweringIsReplaced)
{
    ASSERT_EQ(recognise().first, 200);
    const struct {
        const char* name;
        int signal;
        // Whether the request that finds it is answered: one that ended is replaced and the request tried on the
        // replacement; one that stopped answering took the request's time with it.
        bool findingOneAnswered;
    } rows[] = { { "it ended", SIGKILL, true }, { "it stopped answering", SIGSTOP, false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const pid_t first = speechChildOf(backend.processId());
        ASSERT_GT(first, 0);
        ASSERT_EQ(::kill(first, row.signal), 0);
        const auto [finding, heard] = recognise();
        if (row.findingOneAnswered) {
            EXPECT_EQ(finding, 200);
            EXPECT_EQ(heard, tinyModelSentence);
        } else {
            EXPECT_NE(finding, 200);
        }
        // The next one is answered by the new server.
        const auto [status, text] = recognise();
        EXPECT_EQ(status, 200);
        EXPECT_EQ(text, tinyModelSentence);
        const pid_t second = speechChildOf(backend.processId());
        EXPECT_GT(second, 0);
        EXPECT_NE(second, first);
        ::kill(first, SIGKILL); // a stopped one the backend left behind would be ours to end
    }
}

// On a busy machine, threads of the speech server that spin while they wait for work starve the others: a two-minute
// dictation then takes many minutes. Its waiting threads sleep.
TEST_F(BackendSpeechTest, TheSpeechServersWaitingThreadsSleep)
{
    ASSERT_EQ(recognise().first, 200);
    const pid_t speech = speechChildOf(backend.processId());
    ASSERT_GT(speech, 0);
    QFile environ(QStringLiteral("/proc/%1/environ").arg(speech));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QList<QByteArray> entries = environ.readAll().split('\0');
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                  [](const QByteArray& entry) { return entry.startsWith("OMP_WAIT_POLICY="); }),
        1);
    EXPECT_TRUE(entries.contains("OMP_WAIT_POLICY=passive"));
}

TEST_F(BackendSpeechTest, AStopEndsTheBackendWhileARecognitionHangs)
{
    ASSERT_EQ(recognise().first, 200);
    const pid_t speech = speechChildOf(backend.processId());
    ASSERT_GT(speech, 0);
    ASSERT_EQ(::kill(speech, SIGSTOP), 0);
    auto hanging = std::async(std::launch::async, [this] { return recognise(std::chrono::seconds(60)).first; });
    // The request reached the stopped server once a connection to its port is open.
    const quint16 port = commandLinePortOf(speech);
    ASSERT_GT(port, 0);
    QDeadlineTimer reached(peerDeadline);
    while (!connectedTo(port) && !reached.hasExpired())
        ASSERT_NE(hanging.wait_for(std::chrono::milliseconds(50)), std::future_status::ready);
    const auto started = std::chrono::steady_clock::now();
    backend.stop();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(backend.endedCleanly());
    // A stop that waited for the hanging request took the request's whole time-out (minutes).
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_NE(hanging.get(), 200);
    ::kill(speech, SIGKILL);
}

TEST_F(BackendSpeechTest, RecognitionsWhoseClientsHungUpDoNotDelayTheNextOne)
{
    // How long one recognition takes here, at the slowest of a few.
    std::chrono::duration<double> one {};
    for (int i = 0; i < 3; ++i) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(recognise().first, 200);
        one = std::max<std::chrono::duration<double>>(one, std::chrono::steady_clock::now() - started);
    }
    // Fifty clients send a recognition each and give up half a second later.
    const QByteArray body = formOf(silentWav());
    const QByteArray request = "POST /api/asr HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8()
        + "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // The backend's side of the connections to its port that it still holds open (established, or the client
    // gone and the backend not yet closed).
    const auto heldConnections = [port = backend.baseUrl().port()] {
        QFile table(QStringLiteral("/proc/net/tcp"));
        int held = 0;
        if (!table.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3
                && fields[1].endsWith(':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0'))
                && (fields[3] == "01" || fields[3] == "08"))
                ++held;
        }
        return held;
    };
    std::vector<int> leaving;
    for (int i = 0; i < 50; ++i) {
        const int socket = loopbackSocket("127.0.0.1", backend.baseUrl().port());
        ASSERT_GE(socket, 0);
        ASSERT_EQ(::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        leaving.push_back(socket);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the clients' patience, not a wait for the backend
    for (const int socket : leaving)
        ::close(socket);
    // The next user waits at most for the recognition that was running when they left. They come once the
    // backend has let the others' connections go (on a busy machine it notices a hang-up a moment late, and
    // meanwhile counts them in its queue): only the running one's is left. The time runs from the hang-up, so
    // work done for those who left shows in it.
    const auto started = std::chrono::steady_clock::now();
    for (const QDeadlineTimer patience(peerDeadline); heldConnections() > 1;) {
        ASSERT_FALSE(patience.hasExpired()) << "the connections of those who left stay open";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto [status, text] = recognise();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(status, 200);
    EXPECT_EQ(text, tinyModelSentence);
    // Loosely (a busy machine): recognising for the fifty who left takes fifty times one.
    EXPECT_LT(took.count(), 3 * one.count() + 1.5) << "one recognition takes " << one.count() << " s";
}

// One account sending eight recognitions at once holds only its share of the queue: another account (from another
// address) is served meanwhile, and the first is told at once to come back for the rest. The speech server is held
// still while the shares are taken, so every request is in the queue together.
TEST_F(BackendSpeechTest, OneAccountsRecognitionsLeaveAnotherAccountServed)
{
    const QString other = backend.signUp(QStringLiteral("altro@example.com"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_EQ(recognise().first, 200);
    const pid_t speech = speechChildOf(backend.processId());
    ASSERT_GT(speech, 0);
    const QByteArray form = formOf(silentWav());
    const auto recognition = [&](const char* from, const QString& bearer) {
        return std::async(std::launch::async, [&, from, bearer] {
            // The last of those served waits its turn behind the others' recognitions.
            return loopbackExchange(from, backend.baseUrl().port(), "POST", "/api/asr", form,
                "Authorization: Bearer " + bearer.toUtf8()
                    + "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary + "\r\n",
                int(queueWait.count()));
        });
    };
    const auto firstAnswered = [](std::vector<std::future<LoopbackAnswer>>& answers) {
        for (;;)
            for (auto& answer : answers)
                if (answer.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready)
                    return answer.get().status;
    };
    ASSERT_EQ(::kill(speech, SIGSTOP), 0);
    std::vector<std::future<LoopbackAnswer>> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(recognition("127.0.0.2", token));
    // Once one of them is refused the queue holds what it will of the eight.
    const int firstRefusal = firstAnswered(first);
    std::vector<std::future<LoopbackAnswer>> second;
    for (int i = 0; i < 3; ++i)
        second.push_back(recognition("127.0.0.3", other));
    const int secondRefusal = firstAnswered(second);
    ASSERT_EQ(::kill(speech, SIGCONT), 0);
    EXPECT_EQ(firstRefusal, 429) << "the account beyond its share";
    EXPECT_EQ(secondRefusal, 429) << "the other account beyond its share, not refused for the first one's";
    const auto tally = [](std::vector<std::future<LoopbackAnswer>>& answers, int* served, int* refused) {
        for (auto& answer : answers) {
            if (!answer.valid())
                continue;
            const LoopbackAnswer got = answer.get();
            *served += got.status == 200;
            *refused += got.status == 429 && got.header("Retry-After").toInt() > 0;
        }
    };
    int served = 0;
    int refused = 0;
    tally(second, &served, &refused);
    EXPECT_EQ(served, BackendContext::recognitionsPerAccount) << "the other account is served";
    served = 0;
    refused = 1; // the first refusal, read already
    tally(first, &served, &refused);
    EXPECT_EQ(served, BackendContext::recognitionsPerAccount);
    EXPECT_EQ(refused, 8 - BackendContext::recognitionsPerAccount);
}

// The program's longest dictation (two minutes, sent as WAV when its AAC form is not smaller) is taken;
// a body beyond it is refused before it is read.
TEST_F(BackendSpeechTest, TheProgramsLongestDictationIsTaken)
{
    const struct {
        const char* name;
        quint32 seconds;
        int status;
    } rows[] = { { "two minutes and a little more", 125, 200 }, { "far beyond the longest dictation", 200, 413 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two minutes of speech keep a busy machine's speech server at work for minutes: the answer is awaited as
        // long as the server keeps working, as the backend itself awaits it.
        auto answer = std::async(
            std::launch::async, [this, &row] { return recognise(std::chrono::minutes(11), silentWav(row.seconds)); });
        pid_t speech = 0;
        long long ticks = -1;
        QDeadlineTimer idle(idleServer);
        while (answer.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
            if (speech <= 0 || processorTicks(speech) < 0)
                speech = speechChildOf(backend.processId());
            if (const long long now = processorTicks(speech); now != ticks) {
                ticks = now;
                idle.setRemainingTime(idleServer);
            }
            ASSERT_FALSE(idle.hasExpired()) << "the speech server stopped working before it answered";
        }
        const auto [status, text] = answer.get();
        EXPECT_EQ(status, row.status);
        if (row.status == 200) {
            EXPECT_TRUE(text.startsWith(tinyModelSentence)) << text.toStdString(); // once per half minute
        }
    }
}

// The backend's speech server runs as the program's own does: with its thread count, and warmed up with a
// moment of silence before anybody's first request, also after it was replaced.
TEST_F(BackendSpeechTest, EachSpeechServerStartsWithTheProgramsThreadsAndWarmedUp)
{
    const auto warmUps = [this] {
        QFile log(backend.databasePath() + QStringLiteral(".speech.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("(8000 samples, 0.5 sec)") : -1;
    };
    const auto commandLine = [](pid_t pid) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return command.open(QIODevice::ReadOnly) ? QString::fromUtf8(command.readAll()).split(QLatin1Char('\0'))
                                                 : QStringList();
    };
    const QString threads = WhisperTuning::threadArguments().join(QLatin1Char(' '));
    const pid_t first = speechChildOf(backend.processId());
    ASSERT_GT(first, 0);
    EXPECT_TRUE(commandLine(first).join(QLatin1Char(' ')).contains(threads))
        << commandLine(first).join(' ').toStdString();
    EXPECT_EQ(warmUps(), 1) << "the first server, before any request";
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The request that finds it ended is taken by its replacement.
    EXPECT_EQ(recognise().first, 200);
    const pid_t second = speechChildOf(backend.processId());
    ASSERT_GT(second, 0);
    ASSERT_NE(second, first);
    EXPECT_TRUE(commandLine(second).join(QLatin1Char(' ')).contains(threads));
    EXPECT_EQ(warmUps(), 2) << "the server that replaced it";
}

} // namespace
