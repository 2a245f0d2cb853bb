// The backend stays fair to everybody under guessing, storms and crowds: guesses sent together are each
// counted, a proxy's forwarded client address is the one limits are kept for, a storm of sign-ins leaves
// other users' requests quick, and many slow connections from a few addresses leave room for the rest.
#include "BackendCalls.h"
#include "BackendHttpServer.h"
#include "LoadingClients.h"
#include "LoopbackExchange.h"
#include "SignInAttempts.h"
#include "support/RawClient.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray credentials(const QString& email, const QString& password)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
        .toJson(QJsonDocument::Compact);
}

// A sign-in from that loopback address, forwarded for a client when forwardedFor is given.
LoopbackAnswer signIn(const BackendProcess& backend, const char* from, const QByteArray& forwardedFor,
    const QString& email, const QString& password)
{
    QByteArray headers = "Content-Type: application/json\r\n";
    if (!forwardedFor.isEmpty())
        headers += "X-Forwarded-For: " + forwardedFor + "\r\n";
    return loopbackExchange(
        from, backend.baseUrl().port(), "POST", "/api/auth/login", credentials(email, password), headers);
}

QByteArray clientAddress(int i)
{
    return "10.1." + QByteArray::number(i / 250) + '.' + QByteArray::number(1 + i % 250);
}

TEST(BackendGuessing, TwoHundredGuessesAtOnceAreEachCounted)
{
    const QString email = QStringLiteral("bersaglio@example.com");
    const struct {
        const char* name;
        QStringList arguments;
        bool forwarded; // each guess from a client of its own behind the trusted proxy, else all from one address
    } rows[] = {
        { "two hundred clients behind the proxy", { QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") },
            true },
        { "one address", {}, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BackendProcess backend;
        backend.setExtraArguments(row.arguments);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        ASSERT_FALSE(backend.signUp(email).isEmpty());
        std::vector<std::future<LoopbackAnswer>> guesses;
        for (int i = 0; i < 200; ++i)
            guesses.push_back(std::async(std::launch::async, [&, i] {
                return signIn(backend, "127.0.0.2", row.forwarded ? clientAddress(i) : QByteArray(), email,
                    QStringLiteral("sbagliata%1").arg(i));
            }));
        int checked = 0;
        for (auto& guess : guesses) {
            const LoopbackAnswer answer = guess.get();
            if (answer.status == 401) {
                ++checked;
                continue;
            }
            ASSERT_TRUE(answer.status == 429 || answer.status == 503) << answer.status;
            EXPECT_GE(answer.header("Retry-After").toInt(), 1);
        }
        // Checked at once, each guess would have been a failure only once its hash ended: all two hundred
        // passed the wait that the first five failures set.
        EXPECT_GE(checked, 1);
        EXPECT_LE(checked, 5) << "guesses checked";
        // Each one checked was counted: guesses one at a time from elsewhere get only the rest of the free ones
        // before the first refusal. (Those after it are checked again once a wait has passed, which on a slow
        // machine may come within these ten.)
        int later = 0;
        bool refused = false;
        for (int i = 0; i < 10 && !refused; ++i) {
            const int status = signIn(backend, "127.0.0.3", {}, email, QStringLiteral("ancora%1").arg(i)).status;
            refused = status == 429 || status == 503;
            later += status == 401;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(checked + later, 5);
        // The account now waits for anyone new, even with the right password; not for its own user.
        EXPECT_EQ(signIn(backend, "127.0.0.4", {}, email, QStringLiteral("segreto123")).status, 429);
        EXPECT_EQ(signIn(backend, "127.0.0.1", {}, email, QStringLiteral("segreto123")).status, 200);
    }
}

TEST(BackendGuessing, GuessesFromAnAddressThatSignedInBeforeAreCountedToo)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString email = QStringLiteral("abituale@example.com");
    ASSERT_FALSE(backend.signUp(email).isEmpty()); // from 127.0.0.1
    int checked = 0;
    LoopbackAnswer refused;
    for (int i = 0; i < 60 && refused.status == 0; ++i) {
        const LoopbackAnswer answer = signIn(backend, "127.0.0.1", {}, email, QStringLiteral("sbagliata%1").arg(i));
        ASSERT_TRUE(answer.status == 401 || answer.status == 429) << answer.status;
        if (answer.status == 429)
            refused = answer;
        else
            ++checked;
    }
    EXPECT_EQ(refused.status, 429) << checked << " guesses checked from the account's own address";
    EXPECT_LE(checked, 5);
    // They were the account's failures like any other's.
    EXPECT_EQ(signIn(backend, "127.0.0.4", {}, email, QStringLiteral("segreto123")).status, 429);
}

// Team invite codes are guessed like passwords: wrong codes, one after another or many at once, meet a limit after
// the few free ones, and the guesser must wait; a user with the right code from elsewhere joins meanwhile, and the
// team it joins shows no member's e-mail address.
TEST(BackendGuessing, WrongTeamCodesMeetALimit)
{
    const struct {
        const char* name;
        int together; // guesses sent at once in each round
    } rows[] = { { "one after another", 1 }, { "two hundred at once", 200 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BackendProcess backend;
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        const QString owner = backend.signUp(QStringLiteral("capo@example.com"));
        const QString guesser = backend.signUp(QStringLiteral("indovino@example.com"));
        const QString invited = backend.signUp(QStringLiteral("invitato@example.com"));
        ASSERT_FALSE(owner.isEmpty() || guesser.isEmpty() || invited.isEmpty());
        const auto call = [&](const char* from, const QString& token, const QByteArray& path, const QJsonObject& body) {
            return loopbackExchange(from, backend.baseUrl().port(), "POST", path,
                QJsonDocument(body).toJson(QJsonDocument::Compact),
                "Content-Type: application/json\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n");
        };
        const LoopbackAnswer made
            = call("127.0.0.1", owner, "/api/team", { { QStringLiteral("name"), QStringLiteral("Squadra") } });
        ASSERT_EQ(made.status, 200);
        const QString code = QJsonDocument::fromJson(made.body)
                                 .object()[QStringLiteral("team")]
                                 .toObject()[QStringLiteral("invite_code")]
                                 .toString();
        ASSERT_EQ(code.size(), 8);
        const auto guess = [&](int i) {
            // Never the team's own code: codes leave out the letter O.
            const QString wrong
                = QStringLiteral("WRONG%1").arg(i, 3, 10, QLatin1Char('0')).replace(QLatin1Char('0'), QLatin1Char('Z'));
            return call("127.0.0.2", guesser, "/api/team/join", { { QStringLiteral("code"), wrong } });
        };
        int wrong = 0;
        LoopbackAnswer refused;
        for (int sent = 0; sent < 1200 && refused.status == 0; sent += row.together) {
            std::vector<std::future<LoopbackAnswer>> round;
            for (int i = 0; i < row.together; ++i)
                round.push_back(std::async(std::launch::async, guess, sent + i));
            for (auto& answer : round) {
                const LoopbackAnswer got = answer.get();
                ASSERT_TRUE(got.status == 404 || got.status == 429) << got.status;
                if (got.status == 404)
                    ++wrong;
                else
                    refused = got;
            }
        }
        ASSERT_EQ(refused.status, 429) << wrong << " wrong codes told apart without a limit";
        EXPECT_GE(refused.header("Retry-After").toInt(), 1);
        EXPECT_LE(wrong, SignInAttempts::freeFailures + SignInAttempts::checksPerAddress) << "codes checked";
        // The guesser waits, even with the right code; the invited user from elsewhere joins. Asked while a wait
        // told runs a second more at least: collecting two hundred answers on a busy machine may outlast the first.
        LoopbackAnswer held;
        for (int i = 0; held.status != 429 || held.header("Retry-After").toInt() < 2; ++i) {
            held = guess(900 + i % 100); // once a wait has run out, counted: the next one is longer
            ASSERT_TRUE(held.status == 404 || held.status == 429) << held.status;
        }
        EXPECT_EQ(call("127.0.0.2", guesser, "/api/team/join", { { QStringLiteral("code"), code } }).status, 429);
        const LoopbackAnswer joined
            = call("127.0.0.3", invited, "/api/team/join", { { QStringLiteral("code"), code } });
        EXPECT_EQ(joined.status, 200);
        EXPECT_FALSE(joined.body.contains("@example.com")) << joined.body.toStdString();
    }
}

// Whose address a request is: the connection's, or the last one the trusted proxy forwarded.
TEST(BackendGuessing, TheTrustedProxysForwardedAddressIsTheClients)
{
    const QString victim = QStringLiteral("vittima@example.com");
    const QString other = QStringLiteral("altro@example.com");
    const struct {
        const char* name;
        QStringList arguments;
        const char* guesserFrom;
        QByteArray guesserForwarded;
        // After the guesser is held back: a sign-in to another account, and whether it is held back too.
        const char* probeFrom;
        QByteArray probeForwarded;
        bool probeHeld;
    } rows[] = {
        { "no proxy trusted: the header is ignored", {}, "127.0.0.2", "10.0.0.7", "127.0.0.2", "10.0.0.8", true },
        { "another client behind the proxy", { QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") },
            "127.0.0.2", "10.0.0.7", "127.0.0.2", "10.0.0.8", false },
        { "the same client behind the proxy", { QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") },
            "127.0.0.2", "10.0.0.7", "127.0.0.2", "10.0.0.7", true },
        { "an earlier hop the client wrote itself", { QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") },
            "127.0.0.2", "10.0.0.7", "127.0.0.2", "10.0.0.8, 10.0.0.7", true },
        { "a header from a connection that is not the proxy",
            { QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") }, "127.0.0.3", "10.0.0.7", "127.0.0.3",
            "10.0.0.8", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BackendProcess backend;
        backend.setExtraArguments(row.arguments);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        ASSERT_FALSE(backend.signUp(victim).isEmpty());
        ASSERT_FALSE(backend.signUp(other).isEmpty());
        int refused = 0;
        for (int i = 0; i < 40 && refused == 0; ++i)
            refused
                += signIn(backend, row.guesserFrom, row.guesserForwarded, victim, QStringLiteral("no%1").arg(i)).status
                == 429;
        ASSERT_EQ(refused, 1);
        const int status
            = signIn(backend, row.probeFrom, row.probeForwarded, other, QStringLiteral("segreto123")).status;
        EXPECT_EQ(status, row.probeHeld ? 429 : 200);
    }
}

// Many users signing in at once on a backend with a single processor: each is answered, admitted or told to
// come back, and the requests of users already signed in do not wait behind the sign-ins meanwhile. How long each
// takes is measured by the backend's benchmark; here each kind is compared with the others of the same storm, so a
// slow machine slows them alike.
TEST(BackendStorm, ThreeHundredSignInsLeaveOtherUsersQuick)
{
    BackendProcess backend;
    backend.setExtraArguments({ QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.2") });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    constexpr int accounts = 60;
    for (int i = 0; i < accounts; ++i)
        ASSERT_FALSE(backend.signUp(QStringLiteral("folla%1@example.com").arg(i)).isEmpty());
    const QString reader = backend.signUp(QStringLiteral("lettore@example.com"));
    ASSERT_FALSE(reader.isEmpty());
    ASSERT_TRUE(pinToOneProcessor(backend.processId()));

    using Seconds = std::chrono::duration<double>;
    std::atomic<bool> stormOver { false };
    std::vector<double> readerSeconds;
    std::thread reading([&] {
        while (!stormOver) {
            const auto started = Clock::now();
            const LoopbackAnswer me = loopbackExchange("127.0.0.9", backend.baseUrl().port(), "GET", "/api/auth/me", {},
                "Authorization: Bearer " + reader.toUtf8() + "\r\n");
            readerSeconds.push_back(Seconds(Clock::now() - started).count());
            EXPECT_EQ(me.status, 200);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct Outcome {
        int status = 0;
        bool toldWhen = false;
        double seconds = 0;
    };
    std::vector<std::future<Outcome>> signIns;
    for (int i = 0; i < 300; ++i)
        signIns.push_back(std::async(std::launch::async, [&, i] {
            const auto started = Clock::now();
            const LoopbackAnswer answer = signIn(backend, "127.0.0.2", clientAddress(i),
                QStringLiteral("folla%1@example.com").arg(i % accounts), QStringLiteral("segreto123"));
            return Outcome { answer.status, answer.header("Retry-After").toInt() > 0,
                Seconds(Clock::now() - started).count() };
        }));
    std::vector<double> admitted;
    std::vector<double> refusals;
    for (auto& signInResult : signIns) {
        const Outcome outcome = signInResult.get();
        ASSERT_TRUE(outcome.status == 200 || outcome.status == 429 || outcome.status == 503) << outcome.status;
        if (outcome.status == 200)
            admitted.push_back(outcome.seconds);
        if (outcome.status == 503) {
            EXPECT_TRUE(outcome.toldWhen) << "a refusal without a time to come back";
            refusals.push_back(outcome.seconds);
        }
    }
    stormOver = true;
    reading.join();
    ASSERT_FALSE(admitted.empty());
    ASSERT_FALSE(refusals.empty()) << "more sign-ins than one processor hashes within the wait, yet none was refused";
    ASSERT_GE(readerSeconds.size(), 3u);
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // A refusal comes without waiting for a turn: most come before the slowest admitted sign-in, which waited for
    // every turn ahead of it.
    EXPECT_LT(median(refusals), *std::max_element(admitted.begin(), admitted.end()))
        << "most refusals come at once, not after the wait";
    // Another user's request waits for no hash: most are answered well within a signed-in user's wait.
    EXPECT_LT(4 * median(readerSeconds), median(admitted)) << "another user's requests wait behind the sign-ins";
}

// Sign-ups sent together from one address hold only that address's share of the hashing queue: those beyond it
// are told at once to come back, and the queue stays open to sign-ups from elsewhere.
TEST(BackendStorm, SignUpsFromOneAddressHoldOnlyItsShare)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    ASSERT_TRUE(pinToOneProcessor(backend.processId()));
    const auto signUp = [&](const char* from, const QString& email) {
        return loopbackExchange(from, backend.baseUrl().port(), "POST", "/api/auth/signup",
            credentials(email, QStringLiteral("segreto123")));
    };
    std::vector<std::future<LoopbackAnswer>> storm;
    for (int i = 0; i < 40; ++i)
        storm.push_back(std::async(
            std::launch::async, [&, i] { return signUp("127.0.0.2", QStringLiteral("nuovo%1@example.com").arg(i)); }));
    // Another address meanwhile.
    const LoopbackAnswer elsewhere = signUp("127.0.0.3", QStringLiteral("altrove@example.com"));
    int made = 0;
    int overShare = 0;
    for (auto& answer : storm) {
        const LoopbackAnswer got = answer.get();
        ASSERT_TRUE(got.status == 201 || got.status == 429 || got.status == 503) << got.status;
        made += got.status == 201;
        if (got.status == 429) {
            ++overShare;
            EXPECT_GE(got.header("Retry-After").toInt(), 1);
        }
    }
    EXPECT_GE(made, 1);
    EXPECT_GE(overShare, 1) << "forty sign-ups at once from one address, and none beyond its share";
    EXPECT_TRUE(elsewhere.status == 201 || elsewhere.status == 503) << elsewhere.status;
}

// Slow clients that hold connections open, trickling their headers or, their headers sent, their bodies: a few
// addresses with many each, or many addresses with a few each that would take every worker together. A sign-in
// from elsewhere and a signed-in user's request are answered as beside a crowd from five addresses; those of the
// crowd that find no worker are refused at once.
TEST(BackendCrowd, SlowClientsLeaveRoomForASignInAndASignedInUser)
{
    const QByteArray slowBody = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 60000\r\n\r\n";
    const struct {
        const char* name;
        int addresses;
        int each;
        QByteArray head; // empty: the headers trickle
        // Whether the sign-in is served: a crowd from as many addresses as connections looks new everywhere, and
        // the last workers are for signed-in users alone.
        bool signInServed = true;
    } rows[] = {
        { "fifteen hundred from five addresses", 5, 300, {} },
        { "their share from each of five", 5, BackendHttpServer::connectionsPerAddress, {} },
        { "eleven hundred from 275 addresses", 275, 4, {} },
        { "eleven hundred from as many addresses", 1100, 1, {} },
        { "fifteen hundred bodies from five addresses", 5, 300, slowBody },
        { "eleven hundred bodies from 275 addresses", 275, 4, slowBody },
        { "eleven hundred bodies from as many addresses", 1100, 1, slowBody, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The sign-in must come through while the crowd still holds every connection the backend took (those over
        // an address's share are refused at once): one that waited for room would be answered only once the
        // backend drops them at its deadline. On a busy machine the deadline may come first for other reasons;
        // such a round says nothing and a fresh crowd comes.
        QDeadlineTimer patience(peerDeadline * 3);
        for (bool conclusive = false; !conclusive;) {
            ASSERT_FALSE(patience.hasExpired()) << "no sign-in came through while the crowd held its connections";
            BackendProcess backend;
            ASSERT_TRUE(backend.start()) << backend.error().toStdString();
            const QString email = QStringLiteral("paziente@example.com");
            const QString token = backend.signUp(email);
            ASSERT_FALSE(token.isEmpty());
            std::vector<std::unique_ptr<SlowClients>> crowd;
            for (int i = 0; i < row.addresses; ++i) {
                const QByteArray from
                    = "127.0." + QByteArray::number(2 + i / 250) + '.' + QByteArray::number(1 + i % 250);
                crowd.push_back(
                    std::make_unique<SlowClients>(from.constData(), backend.baseUrl().port(), row.each, row.head));
                ASSERT_EQ(crowd.back()->connected(), size_t(row.each));
            }
            // Wait until the backend has taken (or refused) every connection it will.
            const auto descriptors
                = [&] { return QDir(QStringLiteral("/proc/%1/fd").arg(backend.processId())).count(); };
            for (qsizetype before = -1, now = descriptors(); now != before; before = now, now = descriptors())
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const LoopbackAnswer answer = signIn(backend, "127.0.0.7", {}, email, QStringLiteral("segreto123"));
            // A signed-in user's request, from one of the crowd's addresses (behind the same router) while that
            // address has room in its share.
            const char* meFrom = row.each < BackendHttpServer::connectionsPerAddress ? "127.0.2.1" : "127.0.0.8";
            const LoopbackAnswer me = loopbackExchange(meFrom, backend.baseUrl().port(), "GET", "/api/auth/me", {},
                "Authorization: Bearer " + token.toUtf8() + "\r\n");
            size_t refused = 0;
            for (const auto& clients : crowd)
                refused += clients->refused();
            conclusive = std::all_of(
                crowd.begin(), crowd.end(), [](const auto& clients) { return clients->droppedUnrefused() == 0; });
            for (const auto& clients : crowd)
                clients->stop();
            if (!conclusive)
                continue;
            if (row.signInServed) {
                EXPECT_EQ(answer.status, 200);
            } else {
                EXPECT_TRUE(answer.status == 200 || answer.status == 503) << answer.status;
                EXPECT_TRUE(answer.status == 200 || answer.header("Retry-After").toInt() > 0);
            }
            EXPECT_EQ(me.status, 200);
            if (!row.head.isEmpty()) {
                EXPECT_GE(int(refused), row.addresses * row.each - BackendHttpServer::workers)
                    << "the crowd beyond the workers was not refused";
            }
        }
    }
}

// A connection beyond its address's share, whose client sends the body once the server has answered (as one
// waiting for a go-ahead does): its body is taken in and it reads the refusal, rather than a reset that breaks
// its write.
TEST(BackendCrowd, AConnectionOverItsShareSeesTheRefusal)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QByteArray report = QJsonDocument(
        QJsonObject { { QStringLiteral("rating"), 4 }, { QStringLiteral("text"), QString(60000, QLatin1Char('x')) },
            { QStringLiteral("email"), QString() }, { QStringLiteral("appVersion"), QStringLiteral("1.0") },
            { QStringLiteral("macos"), QStringLiteral("Linux") } })
                                  .toJson(QJsonDocument::Compact);
    // A connection beyond the share, its headers sent, its body sent only after the server's first word.
    const auto overTheShare = [&]() -> QByteArray {
        const int socket = loopbackSocket("127.0.0.2", backend.baseUrl().port());
        const QByteArray headers
            = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
              "Content-Length: "
            + QByteArray::number(report.size()) + "\r\n\r\n";
        if (socket < 0 || ::send(socket, headers.constData(), size_t(headers.size()), MSG_NOSIGNAL) != headers.size())
            return "not sent";
        pollfd answered { socket, POLLIN, 0 };
        (void)::poll(&answered, 1, int(std::chrono::milliseconds(peerDeadline).count()));
        const bool bodySent = ::send(socket, report.constData(), size_t(report.size()), MSG_NOSIGNAL) == report.size();
        const QByteArray line = RawClient::statusLineOf(socket);
        ::close(socket);
        return bodySent ? line : "the body's write broke: " + line;
    };
    // The share is full once one more connection from there is refused. The server drops slow clients at its
    // header deadline, and on a busy machine that can come before the forty are taken: a round counts only when
    // none of the share was let go before every answer was in; otherwise a fresh share is filled.
    QDeadlineTimer patience(peerDeadline * 3);
    for (bool conclusive = false; !conclusive;) {
        ASSERT_FALSE(patience.hasExpired()) << "the address's share never stayed full through a round";
        SlowClients share("127.0.0.2", backend.baseUrl().port(), BackendHttpServer::connectionsPerAddress);
        ASSERT_EQ(share.connected(), size_t(BackendHttpServer::connectionsPerAddress));
        const QDeadlineTimer round(std::chrono::seconds(4));
        bool filled = false;
        while (!(filled = loopbackExchange("127.0.0.2", backend.baseUrl().port(), "GET", "/api/auth/me").status == 503)
            && !round.hasExpired()) { }
        if (!filled)
            continue;
        std::vector<std::future<QByteArray>> over;
        for (int i = 0; i < 40; ++i)
            over.push_back(std::async(std::launch::async, overTheShare));
        std::vector<std::string> lines;
        for (auto& line : over)
            lines.push_back(line.get().toStdString());
        if ((conclusive = !share.anyLetGo())) {
            for (const std::string& line : lines)
                EXPECT_EQ(line, "HTTP/1.1 503 Service Unavailable");
        }
    }
    // Another address is served meanwhile.
    EXPECT_EQ(loopbackExchange("127.0.0.3", backend.baseUrl().port(), "GET", "/api/auth/me").status, 401);
}

// Forty addresses, each within its own allowance, sending reports together: the service takes its share a
// minute and tells the rest why it refuses them.
TEST(BackendCrowd, WritesWithoutAnAccountHaveAShareForEverybody)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QByteArray report = QJsonDocument(
        QJsonObject { { QStringLiteral("rating"), 4 }, { QStringLiteral("text"), QStringLiteral("una segnalazione") },
            { QStringLiteral("email"), QString() }, { QStringLiteral("appVersion"), QStringLiteral("1.0") },
            { QStringLiteral("macos"), QStringLiteral("Linux") } })
                                  .toJson(QJsonDocument::Compact);
    int stored = 0;
    LoopbackAnswer refused;
    for (int i = 0; i < 40 * 30 && refused.status == 0; ++i) {
        const QByteArray from = "127.0.1." + QByteArray::number(1 + i % 40);
        const LoopbackAnswer answer
            = loopbackExchange(from.constData(), backend.baseUrl().port(), "POST", "/api/feedback", report);
        ASSERT_TRUE(answer.status == 201 || answer.status == 429) << answer.status;
        if (answer.status == 429)
            refused = answer;
        else
            ++stored;
    }
    ASSERT_EQ(refused.status, 429);
    EXPECT_LE(stored, 300) << "reports stored in a moment";
    EXPECT_GE(refused.header("Retry-After").toInt(), 1);
    EXPECT_TRUE(refused.body.contains("too many writes without an account on this service"))
        << refused.body.toStdString();
}

} // namespace
