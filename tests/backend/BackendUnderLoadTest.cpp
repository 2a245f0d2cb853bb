// The backend as many clients at once see it: a storm of sign-ins on a small machine, a thousand clients
// that send slowly, and a huge body sent after headers that were refused.
#include "BackendCalls.h"
#include "LoadingClients.h"
#include "LoopbackExchange.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>

namespace {

// The most memory the process has held at once, in KiB.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

class BackendUnderLoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    HttpRequest login(const QString& email, std::chrono::milliseconds timeout) const
    {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/login"));
        request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
        request.body = QJsonDocument(QJsonObject { { QStringLiteral("email"), email },
                                         { QStringLiteral("password"), QStringLiteral("segreto123") } })
                           .toJson(QJsonDocument::Compact);
        request.timeout = timeout;
        return request;
    }

    BackendProcess backend;
};

TEST_F(BackendUnderLoadTest, ASignInStormIsAnsweredAtOnceOrToldWhenToComeBack)
{
    const QString email = QStringLiteral("tempesta@example.com");
    ASSERT_FALSE(backend.signUp(email).isEmpty());
    ASSERT_TRUE(pinToOneProcessor(backend.processId()));
    // Far more sign-ins at once than one processor hashes within the clients' patience: queued without a
    // bound, most of them wait past it.
    constexpr int clients = 240;
    const HttpRequest request = login(email, std::chrono::seconds(15));
    std::vector<std::future<HttpResult>> results;
    for (int i = 0; i < clients; ++i)
        results.push_back(std::async(std::launch::async, [&request] { return HttpClient::perform(request); }));
    int signedIn = 0;
    for (int i = 0; i < clients; ++i) {
        SCOPED_TRACE(i);
        const HttpResult result = results[size_t(i)].get();
        ASSERT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
        if (result.response.status == 200) {
            ++signedIn;
            continue;
        }
        // 503: the hashing queue is full; 429: the account has as many checks running as it may.
        ASSERT_TRUE(result.response.status == 503 || result.response.status == 429) << result.response.status;
        EXPECT_GE(result.response.headers.value("retry-after").toInt(), 1) << "a refusal says when to come back";
    }
    EXPECT_GT(signedIn, 0);
    // Once the storm is over the same sign-in goes through.
    EXPECT_EQ(HttpClient::perform(login(email, peerDeadline)).response.status, 200);
}

TEST_F(BackendUnderLoadTest, ASignInIsAnsweredBesideAThousandSlowClients)
{
    ASSERT_FALSE(backend.signUp(QStringLiteral("paziente@example.com")).isEmpty());
    const SlowClients slow("127.0.0.2", backend.baseUrl().port(), 1000);
    ASSERT_EQ(slow.connected(), 1000u);
    // Wait until the backend has taken every connection it will (its own thread per connection).
    const auto connections = [this] { return QDir(QStringLiteral("/proc/%1/fd").arg(backend.processId())).count(); };
    for (qsizetype before = -1, now = connections(); now != before; before = now, now = connections())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // With every worker held by the slow clients a sign-in waits for as long as they go on.
    const HttpResult result
        = HttpClient::perform(login(QStringLiteral("paziente@example.com"), std::chrono::seconds(10)));
    EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
    EXPECT_EQ(result.response.status, 200);
}

TEST_F(BackendUnderLoadTest, AHundredMegabytesAfterRefusedHeadersAreNeverHeld)
{
    ASSERT_FALSE(backend.signUp(QStringLiteral("pesante@example.com")).isEmpty());
    const qint64 before = peakMemoryKiB(backend.processId());
    ASSERT_GT(before, 0);
    const int socket = loopbackSocket("127.0.0.1", backend.baseUrl().port());
    ASSERT_GE(socket, 0);
    const QByteArray headers = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                               "Content-Length: 104857600\r\n\r\n";
    ASSERT_EQ(::send(socket, headers.constData(), size_t(headers.size()), MSG_NOSIGNAL), headers.size());
    // The refusal comes after the headers alone.
    char first[64] = {};
    ASSERT_GT(::recv(socket, first, sizeof first - 1, MSG_PEEK), 0);
    EXPECT_TRUE(QByteArray(first).startsWith("HTTP/1.1 413")) << first;
    // The client sends its body anyway, until the server closes the connection.
    const QByteArray chunk(1024 * 1024, 'x');
    qint64 sent = 0;
    while (sent < 104857600) {
        const ssize_t out = ::send(socket, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (out <= 0)
            break;
        sent += out;
    }
    ::close(socket);
    // The backend answers as before, and never held the body: a server that reads it as the next
    // request grows by the whole body.
    EXPECT_EQ(backendCall(backend, "GET", QStringLiteral("/api/auth/me")).status, 401);
    EXPECT_LT(peakMemoryKiB(backend.processId()) - before, 32 * 1024)
        << "sent " << sent << " bytes; peak before " << before << " KiB";
}

TEST_F(BackendUnderLoadTest, WritesWithoutAnAccountAreLimitedPerAddress)
{
    const QByteArray report = QJsonDocument(
        QJsonObject { { QStringLiteral("rating"), 4 }, { QStringLiteral("text"), QString(20000, QLatin1Char('x')) },
            { QStringLiteral("email"), QString() }, { QStringLiteral("appVersion"), QStringLiteral("1.0") },
            { QStringLiteral("macos"), QStringLiteral("Linux") } })
                                  .toJson(QJsonDocument::Compact);
    // One address sending report after report: a few are kept, then it is told to wait.
    int stored = 0;
    LoopbackAnswer refused;
    for (int i = 0; i < 200 && refused.status == 0; ++i) {
        const LoopbackAnswer answer
            = loopbackExchange("127.0.0.2", backend.baseUrl().port(), "POST", "/api/feedback", report);
        ASSERT_TRUE(answer.status == 201 || answer.status == 429) << answer.status;
        if (answer.status == 429)
            refused = answer;
        else
            ++stored;
    }
    ASSERT_EQ(refused.status, 429) << stored << " reports stored from one address";
    EXPECT_GE(refused.header("Retry-After").toInt(), 1);
    // Another address is not held back by it.
    EXPECT_EQ(loopbackExchange("127.0.0.3", backend.baseUrl().port(), "POST", "/api/feedback", report).status, 201);
}

// The addresses the assistants are sent to are the service's own, whatever a request's Host header claims.
TEST(BackendPublicAddress, TheAssistantsMetadataNamesTheServiceNotTheHostHeader)
{
    const struct {
        const char* name;
        QStringList arguments;
        QString expected; // empty: the address the backend listens on
    } rows[] = {
        { "listening address", {}, {} },
        { "configured public address", { QStringLiteral("--public-url"), QStringLiteral("https://api.example.com/") },
            QStringLiteral("https://api.example.com") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BackendProcess backend;
        backend.setExtraArguments(row.arguments);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        const QString expected = row.expected.isEmpty() ? backend.baseUrl().toString() : row.expected;
        const int socket = loopbackSocket("127.0.0.1", backend.baseUrl().port());
        ASSERT_GE(socket, 0);
        const QByteArray request = "GET /.well-known/oauth-authorization-server HTTP/1.1\r\nHost: attacker.example\r\n"
                                   "Connection: close\r\n\r\n";
        ASSERT_EQ(::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        QByteArray received;
        char buffer[4096];
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, qsizetype(got));
        ::close(socket);
        const QJsonObject metadata = QJsonDocument::fromJson(parseLoopbackAnswer(received).body).object();
        EXPECT_EQ(metadata.value(QStringLiteral("issuer")).toString(), expected);
        EXPECT_EQ(metadata.value(QStringLiteral("authorization_endpoint")).toString(),
            expected + QStringLiteral("/oauth/authorize"));
    }
}

} // namespace
