#include "platform/HttpClient.h"

#include "support/StandInServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Gives the tests a common start with a ten-second limit, so a hung exchange ends in an error; a
// test changes the other fields it needs on the returned copy.
HttpRequest request(const QString& url)
{
    HttpRequest r;
    r.url = QUrl(url);
    r.timeout = std::chrono::milliseconds(10000);
    return r;
}

// GoogleTest builds a new fixture for each test, so routes and the transcript start empty and
// counts need no reset.
class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server. Routes are therefore added while the server is already running.
    void SetUp() override { ASSERT_TRUE(m_server.start()) << "no loopback port for the stand-in server"; }
    QString url(const char* path) const { return m_server.baseUrl() + QString::fromLatin1(path); }
    StandInServer m_server;
};
} // namespace

TEST_F(HttpClientTest, PerformSendsTheRequestAndReturnsTheAnswer)
{
    // Echoes a request header and the body, so one answer shows both directions. The body goes
    // into the JSON unescaped, which works for "hello" but not for text with quotes.
    m_server.post("/api/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Seen", req.get_header_value("Authorization"));
        respondJson(res, QByteArray::fromStdString("{\"got\":\"" + req.body + "\"}"), 201);
    });
    m_server.get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("nope", "text/plain");
    });

    HttpRequest post = request(url("/api/echo"));
    post.method = "POST";
    post.body = "hello";
    post.headers = { { "Authorization", "Bearer t0k" }, { "Content-Type", "text/plain" } };
    const HttpResult result = HttpClient::perform(post);
    EXPECT_TRUE(result.ok()) << HttpClient::describe(result).toStdString();
    EXPECT_EQ(result.response.status, 201);
    EXPECT_EQ(result.response.body, QByteArray("{\"got\":\"hello\"}"));
    // The server sent "X-Seen"; the lookup uses the lower-case name.
    EXPECT_EQ(result.response.headers.value("x-seen"), QByteArray("Bearer t0k"));
    const auto received = m_server.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].method, QByteArray("POST"));
    EXPECT_EQ(received[0].headers.value("content-type"), QByteArray("text/plain"));

    // The exchange itself succeeded, so error stays none and only ok() and the status tell of the
    // 404; the body is kept for the caller.
    const HttpResult missing = HttpClient::perform(request(url("/missing")));
    EXPECT_EQ(missing.error, HttpError::none);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_EQ(missing.response.body, QByteArray("nope"));

    EXPECT_EQ(HttpClient::perform(request(url("/unrouted"))).response.status, 404);
    EXPECT_EQ(m_server.count("/unrouted"), 1) << "requests no route took are in the transcript too";
    EXPECT_EQ(m_server.count("/api/echo"), 1);
    // The transcript keeps the order of arrival: after two more requests, entry 0 is still the
    // POST.
    EXPECT_EQ(m_server.received()[0].body, QByteArray("hello"));
}

TEST_F(HttpClientTest, ConnectionAndUrlFailures)
{
    // Nothing listens on this port, so the connection is turned down at once instead of running
    // into the time-out.
    const HttpResult refused
        = HttpClient::perform(request(QStringLiteral("http://127.0.0.1:%1/x").arg(freeLoopbackPort())));
    EXPECT_EQ(refused.error, HttpError::connectionFailed);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(HttpClient::perform(request(QStringLiteral("no scheme"))).error, HttpError::invalidUrl);
}

TEST_F(HttpClientTest, StreamLinesAcrossChunkBoundaries)
{
    m_server.get("/stream", [](const httplib::Request&, httplib::Response& res) {
        // Joined, the chunks read "alpha\nbeta\r\n\ngamma". The breaks fall inside words, so a
        // line has to be put together from several chunks; the carriage return is dropped, the
        // empty line is delivered, and "gamma" is delivered without a line feed because the body
        // ended properly.
        respondChunks(res, { "al", "pha\nbe", "ta\r\n", "\n", "gam", "ma" }, 20);
    });
    QList<QByteArray> lines;
    const HttpResult result = HttpClient::streamLines(request(url("/stream")), [&](const QByteArray& line) {
        lines.append(line);
        return true;
    });
    EXPECT_TRUE(result.ok()) << HttpClient::describe(result).toStdString();
    EXPECT_EQ(lines, (QList<QByteArray> { "alpha", "beta", "", "gamma" }));
}

TEST_F(HttpClientTest, StreamLinesStopsEarlyDropsAndRefusals)
{
    m_server.get("/stream", [](const httplib::Request&, httplib::Response& res) {
        respondChunks(res, { "one\ntwo\n", "three\n" }, 20);
    });
    m_server.get("/drop", [](const httplib::Request&, httplib::Response& res) {
        // The final true breaks the connection off after "half a li". That differs from "gamma" in
        // the test above: an unfinished line counts as a line only when the body is complete.
        respondChunks(res, { "first\n", "half a li" }, 20, "text/plain", true);
    });
    m_server.get("/refused", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("line one\nline two\n", "text/plain");
    });

    QList<QByteArray> lines;
    HttpResult result = HttpClient::streamLines(request(url("/stream")), [&](const QByteArray& line) {
        lines.append(line);
        // The size is taken after appending: 1 < 2 goes on, 2 < 2 stops. "two" is therefore
        // delivered, and "three" is not.
        return lines.size() < 2;
    });
    EXPECT_EQ(result.error, HttpError::none) << "stopping early is not an error";
    EXPECT_EQ(lines, (QList<QByteArray> { "one", "two" }));

    lines.clear();
    result = HttpClient::streamLines(request(url("/drop")), [&](const QByteArray& line) {
        lines.append(line);
        return true;
    });
    EXPECT_EQ(result.error, HttpError::connectionFailed);
    EXPECT_EQ(lines, QList<QByteArray> { "first" }) << "a cut last line is not delivered";

    lines.clear();
    // With an error status the callback is not called; the text goes to response.body, where the
    // caller can read the server's reason.
    result = HttpClient::streamLines(request(url("/refused")), [&](const QByteArray& line) {
        lines.append(line);
        return true;
    });
    EXPECT_EQ(result.response.status, 500);
    EXPECT_TRUE(lines.isEmpty()) << "a refusal's body is not stream lines";
    EXPECT_EQ(result.response.body, QByteArray("line one\nline two\n"));
}

TEST_F(HttpClientTest, DownloadWithProgressReplacesOnlyWhenComplete)
{
    QByteArray payload;
    // A repeating alphabet rather than one letter, so that most lost or misplaced pieces change
    // the bytes compared below.
    for (int i = 0; i < 50000; ++i)
        payload.append(char('a' + i % 26));
    m_server.get("/model.bin", [payload](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload.toStdString(), "application/octet-stream");
    });
    m_server.get("/gone.bin", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("model.bin"));
    // An earlier file at the destination makes it visible that a failed download leaves it alone
    // and a complete one replaces it.
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old model");
    old.close();

    // The empty function is a valid progress argument. The 404 body comes back in the result and
    // must not end up in the file.
    const HttpResult missing = HttpClient::download(request(url("/gone.bin")), destination, {});
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.response.body, QByteArray("not here"));
    EXPECT_EQ(readFile(destination), QByteArray("old model"));
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));

    std::vector<std::pair<qint64, qint64>> reports;
    const HttpResult result = HttpClient::download(request(url("/model.bin")), destination,
        [&](qint64 received, qint64 expected) { reports.emplace_back(received, expected); });
    EXPECT_TRUE(result.ok()) << HttpClient::describe(result).toStdString();
    EXPECT_EQ(readFile(destination), payload);
    // Must be fatal: calling back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    // The last report has to reach the full size, 50000 of 50000; the loop then checks that the
    // received count never goes back, though it may repeat.
    EXPECT_EQ(reports.back(), std::make_pair(qint64(payload.size()), qint64(payload.size())));
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
}

TEST_F(HttpClientTest, CancellationStopsATransfer)
{
    m_server.get("/slow", [](const httplib::Request&, httplib::Response& res) {
        QList<QByteArray> chunks;
        // A hundred chunks with a pause after each make the transfer last for seconds, leaving
        // ample time to cancel it midway.
        for (int i = 0; i < 100; ++i)
            chunks.append(QByteArray(1024, 'x'));
        respondChunks(res, chunks, 50, "application/octet-stream");
    });
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("slow.bin"));
    const CancelFlag cancel = makeCancelFlag();
    const HttpResult result = HttpClient::download(
        request(url("/slow")), destination,
        [&](qint64 received, qint64) {
            // Cancels from inside the progress callback after two of the 1024-byte chunks, so data
            // has already arrived when the transfer stops. Neither the destination nor the partial
            // file may remain.
            if (received >= 2048)
                cancel->store(true);
        },
        cancel);
    EXPECT_EQ(result.error, HttpError::cancelled);
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
}

TEST_F(HttpClientTest, TimeOutEndsAStalledRequest)
{
    m_server.get("/stall", [](const httplib::Request&, httplib::Response& res) {
        // The pause of 1500 ms is longer than the whole 300 ms allowed below, so the request
        // cannot finish in time even though the server is responding.
        respondChunks(res, { "start\n", "late\n" }, 1500);
    });
    HttpRequest stalled = request(url("/stall"));
    stalled.timeout = std::chrono::milliseconds(300);
    const HttpResult result = HttpClient::perform(stalled);
    EXPECT_EQ(result.error, HttpError::timedOut);
    EXPECT_FALSE(result.ok());
}

TEST_F(HttpClientTest, MultipartBodyArrivesAsFields)
{
    m_server.post("/api/asr", [](const httplib::Request&, httplib::Response& res) { respondJson(res, "{}"); });
    MultipartBody body;
    EXPECT_TRUE(body.boundary().startsWith("Quenvale-"));
    body.addField("language", "it");
    // The length is given because the data contains a zero byte: "RIFF", 0 and 1 make six bytes,
    // and a conversion from a plain C string would stop after four.
    body.addFile("file", "clip.wav", "audio/wav", QByteArray("RIFF\0\1", 6));
    HttpRequest post = request(url("/api/asr"));
    post.method = "POST";
    post.body = body.finished();
    // The content type must come from the same body object, as it carries the boundary the server
    // needs to split the fields.
    post.headers = { { "Content-Type", body.contentType() } };
    EXPECT_TRUE(HttpClient::perform(post).ok());
    const auto received = m_server.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].multipartFields.value("language"), QByteArray("it"));
    EXPECT_EQ(received[0].multipartFields.value("file"), QByteArray("RIFF\0\1", 6));

    // With a chosen boundary the output is predictable, so it can be compared byte for byte,
    // including the two extra dashes that close the body.
    MultipartBody fixed("Quenvale-X");
    fixed.addField("a", "1");
    EXPECT_EQ(fixed.finished(),
        QByteArray("--Quenvale-X\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--Quenvale-X--\r\n"));
}

namespace {
// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment final {
public:
    // The initialisers save the old state before the body changes it. Whether the variable was set
    // is kept apart from its value, since qgetenv gives an empty array both for an unset and for
    // an empty variable.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        // A null array removes the variable, while an empty but non-null one sets it to an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Not copyable: a copy would restore the old value a second time, at the end of its own scope.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST_F(HttpClientTest, LoopbackIsNeverSentThroughAProxy)
{
    // A proxy of our own on loopback that answers every request itself.
    StandInServer proxy;
    // The pattern matches every path, so whatever reaches the proxy is answered with "via proxy"
    // and can be told from "direct".
    proxy.get(
        ".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("via proxy", "text/plain"); });
    ASSERT_TRUE(proxy.start());
    m_server.get(
        "/direct", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });

    // The null array means no_proxy is unset; the second value is an exception the user has set.
    // Loopback must bypass the proxy in both cases, and the user's entry must not be lost.
    for (const QByteArray& noProxy : { QByteArray(), QByteArray("intranet.invalid") }) {
        SCOPED_TRACE(noProxy.isNull() ? "no no_proxy" : "the user's no_proxy");
        ScopedEnvironment viaProxy("http_proxy", proxy.baseUrl().toUtf8());
        ScopedEnvironment lower("no_proxy", noProxy);
        // Removed as well, so an upper-case setting on the machine running the test cannot
        // influence the result.
        ScopedEnvironment upper("NO_PROXY", QByteArray());
        for (const QString& host : { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") }) {
            const HttpResult direct
                = HttpClient::perform(request(QStringLiteral("http://%1:%2/direct").arg(host).arg(m_server.port())));
            EXPECT_EQ(direct.response.body, QByteArray("direct")) << host.toStdString();
        }
        // Other hosts still use the proxy, and the user's own exceptions still hold.
        EXPECT_EQ(HttpClient::perform(request(QStringLiteral("http://quenvale.invalid/x"))).response.body,
            QByteArray("via proxy"));
        // The exception sends this request past the proxy, and names under .invalid do not
        // resolve, so the failure shows that the proxy was not used. The host above succeeds only
        // because the proxy answers for it.
        if (!noProxy.isNull()) {
            EXPECT_EQ(HttpClient::perform(request(QStringLiteral("http://intranet.invalid/x"))).error,
                HttpError::connectionFailed);
        }
    }
    // Two no_proxy settings times two host names, each reaching the real server once.
    EXPECT_EQ(m_server.count("/direct"), 4);
}

TEST(HttpRedirectPolicy, Table)
{
    struct Row {
        const char* from;
        const char* to;
        bool allowed;
    };
    // The rows fix these rules: a move to https is allowed from either scheme; plain http is
    // allowed only from loopback http to loopback http, where the port may change; https never
    // drops to http, not even on loopback; ftp and file targets are refused.
    const Row rows[] = {
        { "https://api.example.com/asr", "https://cdn.example.com/x", true },
        { "https://api.example.com/asr", "http://api.example.com/asr", false },
        { "https://127.0.0.1:8080/asr", "http://127.0.0.1:8080/asr", false },
        { "http://api.example.com/x", "http://api.example.com/y", false },
        { "http://api.example.com/x", "https://api.example.com/x", true },
        { "http://127.0.0.1:8080/x", "http://127.0.0.1:8080/y", true },
        { "http://localhost:8080/x", "http://localhost:9090/y", true },
        { "http://[::1]:8080/x", "http://[::1]:8080/y", true },
        { "http://127.0.0.1:8080/x", "ftp://127.0.0.1/y", false },
        { "http://127.0.0.1:8080/x", "file:///etc/passwd", false },
        { "https://api.example.com/x", "ftp://api.example.com/y", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        EXPECT_EQ(HttpClient::redirectAllowed(QUrl(QString::fromLatin1(row.from)), QUrl(QString::fromLatin1(row.to))),
            row.allowed);
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpokenAndFollowed)
{
    // The https-to-http case needs a certificate curl trusts, which a test cannot install without an
    // option the program does not have: the policy table above covers it; here curl's own behaviour.
    const auto redirectTo = [](const char* location) {
        // Captures the pointer by value, because the handler outlives this call; the text itself
        // is a literal and stays valid.
        return [location](const httplib::Request&, httplib::Response& res) { res.set_redirect(location); };
    };
    m_server.get("/to-ftp", redirectTo("ftp://127.0.0.1:1/file"));
    m_server.get("/to-file", redirectTo("file:///etc/hostname"));
    m_server.get("/to-local", redirectTo("/target"));
    m_server.get(
        "/target", [](const httplib::Request&, httplib::Response& res) { res.set_content("target", "text/plain"); });

    struct Row {
        const char* name;
        QString url;
        HttpError error;
    };
    // The same schemes fail differently depending on how they come in: asked for directly they are
    // an invalid URL, reached through a redirect they are a refused redirect.
    const Row rows[] = {
        { "redirect to ftp", url("/to-ftp"), HttpError::redirectRefused },
        { "redirect to a file", url("/to-file"), HttpError::redirectRefused },
        { "file URL", QStringLiteral("file:///etc/hostname"), HttpError::invalidUrl },
        { "ftp URL", QStringLiteral("ftp://127.0.0.1:1/x"), HttpError::invalidUrl },
        { "loopback http to loopback http", url("/to-local"), HttpError::none },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResult result = HttpClient::perform(request(row.url));
        EXPECT_EQ(result.error, row.error) << HttpClient::describe(result).toStdString();
        // Checks the outcome beyond the error code: the contents of the local file must not show
        // up as a response body.
        EXPECT_NE(result.response.body, readFile(QStringLiteral("/etc/hostname")));
    }
    EXPECT_EQ(HttpClient::perform(request(url("/to-local"))).response.body, QByteArray("target"));
}

TEST_F(HttpClientTest, ABodyPastItsLimitFails)
{
    const QByteArray nineMegabytes(9 * 1024 * 1024, 'x');
    // The reference is enough here, since the handler runs only for requests made while this test
    // body is active.
    m_server.get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(nineMegabytes.toStdString(), "application/octet-stream");
    });
    m_server.get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // 64 chunks of 64 KiB make exactly 4 MiB, with no line feed. The length is not announced,
        // so the client can notice the excess only by counting what arrives.
        respondChunks(res, QList<QByteArray>(64, QByteArray(64 * 1024, 'y')), 0, "application/octet-stream");
    });
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("file.bin"));

    HttpRequest limited = request(url("/chunked"));
    limited.maxBodyBytes = 1024 * 1024;
    EXPECT_EQ(HttpClient::perform(limited).error, HttpError::tooLarge) << "no length announced";
    // A line that never ends is held to the limit too; otherwise the unfinished line would grow in
    // memory as long as the server kept sending.
    EXPECT_EQ(HttpClient::streamLines(limited, [](const QByteArray&) { return true; }).error, HttpError::tooLarge)
        << "no line feed in 4 MB";
    EXPECT_EQ(HttpClient::download(limited, destination, {}).error, HttpError::tooLarge);
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(destination));

    // No limit is set here, so the default applies and must be under 9 MiB. The body is left empty
    // rather than cut short, so nobody takes a part for the whole. The same request passes as a
    // download, which writes to a file and has a higher default.
    const HttpResult defaultLimit = HttpClient::perform(request(url("/sized")));
    EXPECT_EQ(defaultLimit.error, HttpError::tooLarge) << "a few MB by default";
    EXPECT_TRUE(defaultLimit.response.body.isEmpty());
    EXPECT_TRUE(HttpClient::download(request(url("/sized")), destination, {}).ok()) << "downloads allow more";

    // The limit is inclusive: 64 * 65536 = 4194304 bytes equals 4 * 1024 * 1024 and passes.
    limited.maxBodyBytes = 4 * 1024 * 1024;
    EXPECT_TRUE(HttpClient::perform(limited).ok()) << "exactly at the limit";
}

TEST_F(HttpClientTest, AStallIsMeasuredFromTheLastByte)
{
    // How soon it fires is not measured here (no timed tests): the stall has its own clock and message
    // instead of curl's average-speed check, which fired seconds late.
    m_server.get("/stall", [](const httplib::Request&, httplib::Response& res) {
        // The gap of 2500 ms exceeds the one-second stall limit but stays far below the 30-second
        // total, so only the stall clock can end this request.
        respondChunks(res, { "first\n", "late\n" }, 2500);
    });
    HttpRequest stalled = request(url("/stall"));
    stalled.timeout = std::chrono::milliseconds(30000);
    stalled.stallTimeout = std::chrono::seconds(1);
    const HttpResult result = HttpClient::streamLines(stalled, [](const QByteArray&) { return true; });
    EXPECT_EQ(result.error, HttpError::timedOut);
    // Both time limits end in timedOut, so the text is what identifies the stall; its number is
    // the stallTimeout in seconds.
    EXPECT_EQ(result.errorText, QStringLiteral("nessun dato per 1 s"));
}
