// The backend as a server anyone on the machine can reach: bodies refused before they are read, clients
// that send slowly not stalling the others, files readable by the service's user alone, tokens that
// end, the request routes the program uses that the backend used to lack, and a burst of connections
// arriving while the server is busy.
#include "BackendCalls.h"
#include "support/RawClient.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

namespace {

// The backend's process held still (SIGSTOP) for as long as this lives: a server whose accepting thread
// gets no processor time, as on a loaded machine.
class HeldStill final {
public:
    // Once the signal is sent, the constructor polls the process state and leaves m_held true only
    // if it saw the stop. A caller must check held() before relying on the pause, since
    // construction itself reports no failure.
    explicit HeldStill(qint64 pid)
        : m_pid(pid_t(pid))
    {
        // The test for a positive pid comes first because kill() with zero or a negative number
        // addresses whole process groups; zero would stop the test's own group.
        m_held = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
        // The signal is taken asynchronously: wait until the process shows as stopped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        // 500 rounds of 10 ms give the process about five seconds to stop. The file is opened
        // afresh in each round, so each read sees the current state.
        for (int i = 0; m_held && i < 500; ++i) {
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray line = stat.readAll();
                stat.close();
                // The state letter follows the command name, which stands in parentheses and may
                // itself hold spaces or a closing parenthesis, hence the search from the end. In
                // "412 (a b) T 1" the last ')' is at index 8, so index 10 gives "T".
                if (line.mid(line.lastIndexOf(')') + 2, 1) == "T")
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached when the signal could not be sent or the stop was never observed; held() then
        // answers false.
        m_held = false;
    }
    ~HeldStill()
    {
        // This tests the pid and not m_held: a process that stops only after the constructor gave
        // up must still be resumed. For a process that is already running, SIGCONT changes
        // nothing.
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    // A copy would resume the process as soon as it was destroyed, while the other object still
    // counted on the pause.
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;
    [[nodiscard]] bool held() const { return m_held; }

private:
    pid_t m_pid;
    bool m_held = false;
};

// Connections opened all at once to a loopback port; each counts as connected once the kernel completed
// its handshake, whether or not the server has taken it yet.
class ConnectionBurst final {
public:
    ConnectionBurst(int port, int count)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            // Non-blocking sockets let connect() return at once, so the loop starts all the
            // handshakes without waiting for one to finish. Its result is not looked at here;
            // connectedWithin() collects each outcome later.
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_sockets.push_back(socket);
        }
    }
    ~ConnectionBurst()
    {
        for (const int socket : m_sockets)
            ::close(socket);
    }
    // The object owns its descriptors: a copy would close the same numbers a second time, by then
    // perhaps reused for something else.
    ConnectionBurst(const ConnectionBurst&) = delete;
    ConnectionBurst& operator=(const ConnectionBurst&) = delete;

    // How many handshakes completed within the wait; the sockets are blocking from here on.
    int connectedWithin(std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // Marks the sockets whose attempt has ended, well or badly, while connected counts the
        // good ones alone. A failed attempt therefore keeps the count below the total, and the
        // loop runs on to the deadline.
        std::vector<bool> done(m_sockets.size(), false);
        int connected = 0;
        while (connected < int(m_sockets.size()) && std::chrono::steady_clock::now() < deadline) {
            // Rebuilt in each round from the unsettled sockets. A connected socket stays writable,
            // so leaving it in would make poll() return at once and count it again.
            std::vector<pollfd> waiting;
            for (size_t i = 0; i < m_sockets.size(); ++i)
                if (!done[i])
                    waiting.push_back({ m_sockets[i], POLLOUT, 0 });
            ::poll(waiting.data(), waiting.size(), 50);
            for (const pollfd& entry : waiting) {
                // Nothing reported means the handshake is still under way; the socket goes into
                // the next round.
                if (!(entry.revents & (POLLOUT | POLLERR | POLLHUP)))
                    continue;
                // The waiting list is shorter than m_sockets once some have settled, so its
                // positions no longer match; the descriptor leads back to the right index in done.
                const size_t i = size_t(std::find(m_sockets.begin(), m_sockets.end(), entry.fd) - m_sockets.begin());
                done[i] = true;
                // Being writable says that the attempt ended, not that it succeeded. SO_ERROR
                // tells the two apart: 0 for a completed handshake, an error number such as
                // ECONNREFUSED otherwise.
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == 0)
                    ++connected;
            }
        }
        // statusLines() sends and reads one socket after another and needs calls that wait, so
        // this must run before it.
        for (const int socket : m_sockets) {
            ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
            // Thirty seconds bound each blocking receive, so a connection left without an answer
            // cannot hang the test.
            timeval receive { 30, 0 };
            ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
        }
        return connected;
    }
    // Sends the request on every connection and answers the status line each got (empty: none came).
    std::vector<QByteArray> statusLines(const QByteArray& request)
    {
        // All requests go out before the first answer is read, so the server has the whole burst
        // pending together. MSG_NOSIGNAL turns a connection closed by the peer into an error
        // return, where SIGPIPE would end the test process.
        for (const int socket : m_sockets)
            ::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        // The answers are in the order of the sockets, with one entry per connection even where no
        // line came.
        std::vector<QByteArray> lines;
        for (const int socket : m_sockets)
            lines.push_back(RawClient::statusLineOf(socket));
        return lines;
    }

private:
    std::vector<int> m_sockets;
};

// GoogleTest builds a new fixture object for each test, so each starts a BackendProcess of its own
// and signs up the accounts it needs.
class BackendHardeningTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so the tests may take a started
    // backend for granted.
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    // Leaving out the token makes the call one without a sign-in, which the 401 checks and the
    // shared words rely on.
    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {},
        const QString& token = {}, const QByteArray& contentType = "application/json")
    {
        return backendCall(backend, method, path, body, token, contentType);
    }

    BackendProcess backend;
};

// The expected codes also fix the order of the checks: where a token is needed, a missing or wrong
// one gives 401 even with an oversized body, and size decides only after that. Routes open to all
// go straight to 413, and a body of undeclared length gets 411.
TEST_F(BackendHardeningTest, ABodyBeyondItsRoutesLimitIsRefusedBeforeItIsRead)
{
    const QString token = backend.signUp(QStringLiteral("limiti@example.com"));
    const struct {
        const char* name;
        const char* path;
        QByteArray headers;
        const char* status;
    } rows[] = {
        { "100 MB without a token", "/api/mcp/dictations", "Content-Length: 104857600\r\n", "HTTP/1.1 401" },
        { "100 MB with a token that is not one", "/api/sync/sessions",
            "Content-Length: 104857600\r\nAuthorization: Bearer nonsense\r\n", "HTTP/1.1 401" },
        { "100 MB to the sign-in", "/api/auth/login", "Content-Length: 104857600\r\n", "HTTP/1.1 413" },
        { "100 MB to the shared words", "/api/improve/words", "Content-Length: 104857600\r\n", "HTTP/1.1 413" },
        { "100 MB to the profile, signed in", "/api/auth/profile",
            "Content-Length: 104857600\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n", "HTTP/1.1 413" },
        { "a chunked body of unknown size", "/api/auth/login", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 411" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new connection for each row: the previous one still owes the server the body its
        // headers announced.
        RawClient client(backend.baseUrl().port());
        ASSERT_TRUE(client.connected());
        // Only the headers go out: a server that waits for the body answers nothing until its time-out.
        ASSERT_TRUE(client.send(QByteArray("POST ") + row.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + "Content-Type: application/json\r\n" + row.headers + "\r\n"));
        const QByteArray line = client.statusLine();
        // Only the start of the line is compared, which leaves the reason phrase free. An empty
        // line, when no answer came, fails too.
        EXPECT_TRUE(line.startsWith(row.status)) << line.toStdString();
    }
    // Within its limit a body is taken as before.
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/profile"), R"({"name":"Lia"})", token).status, 200);
}

TEST_F(BackendHardeningTest, SixteenSlowClientsDoNotStallASignIn)
{
    // The account is made before the slow clients connect, so that the sign-in below is the one
    // request competing with them.
    ASSERT_FALSE(backend.signUp(QStringLiteral("veloce@example.com")).isEmpty());
    // Lives until the end of the test, so the sign-in runs while these clients exist.
    const TricklingClients slow(backend.baseUrl().port(), 16);
    ASSERT_TRUE(slow.connected());
    HttpRequest login;
    login.method = "POST";
    login.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/login"));
    login.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    login.body = R"({"email":"veloce@example.com","password":"segreto123"})";
    // Far more than a sign-in takes: with its workers all held by the slow clients the backend never answers.
    login.timeout = std::chrono::seconds(15);
    const HttpResult result = HttpClient::perform(login);
    // A time-out shows up here as a transport error, apart from an answer with the wrong status.
    EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
    EXPECT_EQ(result.response.status, 200);
}

TEST_F(BackendHardeningTest, TheDatabaseAndTheAudioFilesAreTheServicesUsersAlone)
{
    const QString token = backend.signUp(QStringLiteral("privato@example.com"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The item is pushed first because the upload below names it by its id, memo1. The single
    // arg() fills both timestamps.
    ASSERT_EQ(call("POST", QStringLiteral("/api/audios/push"),
                  QStringLiteral(R"({"device":"d1","items":[{"id":"memo1","kind":"import","device":"d1",)"
                                 R"("created_at":%1,"updated_at":%1,"text":"nota"}]})")
                      .arg(now)
                      .toUtf8(),
                  token)
                  .status,
        200);
    ASSERT_EQ(call("POST", QStringLiteral("/api/audios/memo1/audio"), "OggS", token, "audio/ogg").status, 200);
    const QString database = backend.databasePath();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask drops the extra "user" bits that Qt reports for the current user. What remains must
    // be exactly read and write for the owner, mode 0600.
    EXPECT_EQ(QFileInfo(database).permissions() & (ownerOnly | others), ownerOnly);
    // Directories need the owner's execute bit to be entered, so for them only the group's and the
    // others' bits are required to be zero.
    EXPECT_EQ(QFileInfo(QFileInfo(database).absolutePath()).permissions() & others, 0);
    const QString audios = database + QStringLiteral(".audios");
    // A missing path has no permission bits and would pass the next check, so its existence is
    // asserted first.
    ASSERT_TRUE(QFileInfo::exists(audios));
    EXPECT_EQ(QFileInfo(audios).permissions() & others, 0);
    QDir accounts(audios);
    for (const QString& folder : accounts.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        EXPECT_EQ(QFileInfo(accounts.filePath(folder)).permissions() & others, 0);
        for (const QFileInfo& file : QDir(accounts.filePath(folder)).entryInfoList(QDir::Files))
            EXPECT_EQ(file.permissions() & others, 0) << file.filePath().toStdString();
    }
}

TEST_F(BackendHardeningTest, ATokenEndsAfterItsLifetime)
{
    const QString token = backend.signUp(QStringLiteral("scade@example.com"));
    ASSERT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, token).status, 200);
    {
        // A named connection leaves Qt's default one alone. The inner block destroys db and the
        // query before removeDatabase(), which warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("aging"));
        db.setDatabaseName(backend.databasePath());
        ASSERT_TRUE(db.open());
        QSqlQuery age(db);
        // Moves the creation time back by 91 days, 7,862,400 seconds, instead of waiting. With no
        // WHERE clause it ages all the tokens in the table.
        ASSERT_TRUE(age.exec(QStringLiteral("UPDATE tokens SET created_at = created_at - %1").arg(91LL * 24 * 3600)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("aging"));
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, token).status, 401);
    const QString fresh = jsonOf(
        call("POST", QStringLiteral("/api/auth/login"), R"({"email":"scade@example.com","password":"segreto123"})"))
                              .value(QStringLiteral("token"))
                              .toString();
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, fresh).status, 200) << "signing in again gives a new one";
}

TEST_F(BackendHardeningTest, EachDeviceReadsTheSumOfTheAccountsOtherDevices)
{
    const QString token = backend.signUp(QStringLiteral("conti@example.com"));
    const QString stranger = backend.signUp(QStringLiteral("estraneo@example.com"));
    // %1 is used twice, so words and duration_words are always equal; the dictation count is fixed
    // at one per push.
    const auto day = [](int words, int longest, double seconds) {
        return QStringLiteral(R"({"words":%1,"dictations":1,"corrected":0,"dictionary_fixes":0,"fillers_removed":0,)"
                              R"("backtracks":0,"longest_words":%2,"duration_seconds":%3,"duration_words":%1,)"
                              R"("duration_samples":1,"pace_slow":0,"pace_medium":1,"pace_fast":0})")
            .arg(words)
            .arg(longest)
            .arg(seconds);
    };
    // The two-argument arg() replaces both markers in one pass, so nothing inside the inserted day
    // is taken for a marker.
    const auto push = [&](const QString& who, const QString& device, int words, int longest) {
        const QByteArray body
            = QStringLiteral(R"({"device":"%1","days":{"2026-12-13":%2},"apps":{"org.gnome.gedit":2}})")
                  .arg(device, day(words, longest, 1.5))
                  .toUtf8();
        return call("POST", QStringLiteral("/api/stats/lifetime"), body, who).status;
    };
    EXPECT_EQ(push(token, QStringLiteral("mac-a"), 10, 4), 200);
    EXPECT_EQ(push(token, QStringLiteral("mac-b"), 20, 7), 200);
    EXPECT_EQ(push(token, QStringLiteral("mac-c"), 5, 9), 200);
    EXPECT_EQ(push(token, QStringLiteral("mac-c"), 6, 3), 200) << "a device's table replaces its earlier one";
    EXPECT_EQ(push(stranger, QStringLiteral("mac-z"), 1000, 100), 200);

    // Asking as mac-a leaves out its own 10 words. The sum is 20 from mac-b plus 6 from mac-c's
    // second push, 26; the stranger's 1000 must not appear.
    const QJsonObject others = jsonOf(call("GET", QStringLiteral("/api/stats/lifetime?device=mac-a"), {}, token));
    const QJsonObject summed
        = others.value(QStringLiteral("days")).toObject().value(QStringLiteral("2026-12-13")).toObject();
    EXPECT_EQ(summed.value(QStringLiteral("words")).toInt(), 26);
    EXPECT_EQ(summed.value(QStringLiteral("dictations")).toInt(), 2);
    // This field is a maximum and not a sum: the larger of 7 and 3. A 9 would mean that mac-c's
    // replaced table still counted.
    EXPECT_EQ(summed.value(QStringLiteral("longest_words")).toInt(), 7);
    EXPECT_DOUBLE_EQ(summed.value(QStringLiteral("duration_seconds")).toDouble(), 3.0);
    EXPECT_EQ(others.value(QStringLiteral("apps")).toObject().value(QStringLiteral("org.gnome.gedit")).toInt(), 4);

    // An array where the days object belongs is refused, even with a valid token.
    EXPECT_EQ(
        call("POST", QStringLiteral("/api/stats/lifetime"), R"({"device":"x","days":[],"apps":{}})", token).status,
        400);
    EXPECT_EQ(call("GET", QStringLiteral("/api/stats/lifetime?device=x")).status, 401);

    // Deleting the account takes its statistics along.
    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, stranger).status, 204);
}

TEST_F(BackendHardeningTest, AnAssistantsDictationsAreStoredWithOrWithoutTheirDevice)
{
    const QString token = backend.signUp(QStringLiteral("assistente@example.com"));
    ASSERT_FALSE(token.isEmpty());
    // The first item has no device and the second names one; both must be among the two stored.
    const HttpResponse taken = call("POST", QStringLiteral("/api/mcp/dictations"),
        R"({"items":[{"id":"d1","text":"Senza dispositivo.","created_at":1000,"words":2},)"
        R"({"id":"d2","text":"Dal portatile.","created_at":2000,"words":2,"device":"portatile"}]})",
        token);
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(jsonOf(taken).value(QStringLiteral("stored")).toInt(), 2);
    // Reads the count back through another route, so the result does not rest on the upload's own
    // answer.
    const HttpResponse status = call("GET", QStringLiteral("/api/mcp/status"), {}, token);
    EXPECT_EQ(jsonOf(status).value(QStringLiteral("synced_dictations")).toInt(), 2);
}

TEST_F(BackendHardeningTest, SharedWordsAreTakenWithoutAnAccount)
{
    // Sixty distinct words, so the limit of fifty is passed without any duplicates.
    QJsonArray words;
    for (int i = 0; i < 60; ++i)
        words.append(QStringLiteral("parola%1").arg(i));
    words.append(QString(65, QLatin1Char('x')));
    const HttpResponse taken = call("POST", QStringLiteral("/api/improve/words"),
        QJsonDocument(QJsonObject { { QStringLiteral("words"), words } }).toJson(QJsonDocument::Compact));
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(jsonOf(taken).value(QStringLiteral("stored")).toInt(), 50) << "at most fifty words a request";
    // A plain string in place of the list is an error of the request, not a list of one word.
    EXPECT_EQ(call("POST", QStringLiteral("/api/improve/words"), R"({"words":"Kubernetes"})").status, 400);
}

TEST_F(BackendHardeningTest, ABurstOfConnectionsWhileTheServerIsBusyIsQueuedAndEachAnswered)
{
    // As many clients at once as the program's users may bring: the kernel completes their handshakes on
    // its own, with the server busy elsewhere, as long as the server's accept queue has room for them.
    // The kernel's ceiling on any accept queue (net.core.somaxconn) bounds it too.
    QFile ceiling(QStringLiteral("/proc/sys/net/core/somaxconn"));
    ASSERT_TRUE(ceiling.open(QIODevice::ReadOnly));
    // With a ceiling of 4096 this gives 200 clients, with 128 it gives 128. Text that is no number
    // becomes 0 and stops at the next assertion.
    const int clients = std::min(200, ceiling.readAll().trimmed().toInt());
    ASSERT_GE(clients, 64);
    // The optional lets the test resume the server midway with reset(), and still resumes it if an
    // assertion leaves early. HeldStill cannot be copied, so it is built in place.
    std::optional<HeldStill> busy(std::in_place, backend.processId());
    ASSERT_TRUE(busy->held());
    ConnectionBurst burst(backend.baseUrl().port(), clients);
    // A handshake the kernel dropped is tried again by the client a second later, then three, then seven:
    // its request waits that long for nothing, or past the client's time-out.
    EXPECT_EQ(burst.connectedWithin(std::chrono::seconds(2)), clients);
    // Must come before statusLines(): a stopped server would answer none of the requests.
    busy.reset();
    const std::vector<QByteArray> lines
        = burst.statusLines("GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    int answered = 0;
    // The request carries no token, so 401 is the proper answer and shows that the backend handled
    // it; an empty line adds nothing.
    for (const QByteArray& line : lines)
        answered += line.startsWith("HTTP/1.1 401") ? 1 : 0;
    EXPECT_EQ(answered, clients) << "each connection is answered once the server runs again";
}

} // namespace
