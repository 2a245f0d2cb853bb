/*
 * Checks the loopback listener that brings a browser sign-in back to the program, first by handing
 * raw HTTP text straight to its answer method, then over real sockets. The sign-in under way lives
 * in a PendingSignIn that the test shares with the listener, so beginning or finishing it there
 * changes what the listener answers. Each test that expects a link enables the listener and begins
 * a sign-in first, since the state made by that step has to come back in the posted form. Between
 * the two, a test of its own covers the lookup that tells whether a connection belongs to this
 * user.
 */
#include "account/LoopbackSignInReturn.h"

#include "account/PendingSignIn.h"
#include "core/Localization.h"
#include "support/DesktopTestHelpers.h"
#include "support/ManualClock.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <future>

namespace {

QByteArray post(const QString& path, const QByteArray& body)
{
    // Content-Length is taken from the body itself, so the oversized row declares its true 20000
    // bytes. The empty line ends the headers.
    return "POST " + path.toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray get(const QString& path)
{
    return "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// What the listener answers each request, and the link it hands on: the start address sends only this user's
// browser on to the page; the return takes a code and a state (or a token, only for its handler to refuse), and its
// page says whether the return is the sign-in's own.
TEST(LoopbackSignInReturn, AnswersEachRequestByWhoAsksAndWhatItBrings)
{
    ManualClock clock;
    PendingSignIn pending(clock);
    LoopbackSignInReturn loopback(pending);
    // The handler can ignore its link here because the table reads the link from the returned
    // answer. Enabling still comes first: without it the listener offers no return address, as the
    // end of this test shows.
    loopback.enable([](const QString&) {});
    const PendingSignIn::Start start = pending.begin();
    const QUrl page(QStringLiteral("https://example.com/login?state=") + start.state);
    ASSERT_TRUE(loopback.startAddress(page));
    // The code holds an escaped plus sign. The expected links keep it as %2B, so a listener that
    // decoded the form and forgot to escape it again would fail the rows.
    const QByteArray ours = "code=c%2B0de&state=" + start.state.toLatin1();
    // No link means nothing is handed on, and only the redirect has a location. A 400 can still
    // carry a link: a foreign code or a raw token reaches the handler while the browser is told it
    // failed. Another user gets 403 even on an unknown path, where this user gets 404.
    // Dot-segments are resolved before matching: /sign-in/../auth counts as /auth and gives 200,
    // /auth/../guess counts as /guess and gives 404.
    const struct {
        const char* name;
        QByteArray request;
        bool fromThisUser;
        int status;
        std::optional<QString> link;
        std::optional<QUrl> location;
    } rows[] = {
        { "this user's browser at the start address", get(QStringLiteral("/sign-in")), true, 303, std::nullopt, page },
        { "another user at the start address", get(QStringLiteral("/sign-in")), false, 403, std::nullopt,
            std::nullopt },
        { "the sign-in's return", post(QStringLiteral("/auth"), ours), true, 200,
            QStringLiteral("quenvale://auth#code=c%2B0de&state=") + start.state, std::nullopt },
        { "its return posted by another user", post(QStringLiteral("/auth"), ours), false, 403, std::nullopt,
            std::nullopt },
        { "a foreign return posted by another user", post(QStringLiteral("/auth"), "code=x&state=someone-elses"), false,
            403, std::nullopt, std::nullopt },
        { "another user on another path", post(QStringLiteral("/auth/guess"), ours), false, 403, std::nullopt,
            std::nullopt },
        { "the return by a path with dot-segments", post(QStringLiteral("/sign-in/../auth"), ours), true, 200,
            QStringLiteral("quenvale://auth#code=c%2B0de&state=") + start.state, std::nullopt },
        { "a path that leaves the return by dot-segments", post(QStringLiteral("/auth/../guess"), ours), true, 404,
            std::nullopt, std::nullopt },
        { "a code of another sign-in", post(QStringLiteral("/auth"), "code=x&state=someone-elses"), true, 400,
            QStringLiteral("quenvale://auth#code=x&state=someone-elses"), std::nullopt },
        { "a raw token", post(QStringLiteral("/auth"), "token=t0k&email=e%40x"), true, 400,
            QStringLiteral("quenvale://auth#token=t0k&email=e%40x"), std::nullopt },
        { "a raw token with the sign-in's state",
            post(QStringLiteral("/auth"), "token=t0k&state=" + start.state.toLatin1()), true, 400,
            QStringLiteral("quenvale://auth#token=t0k&email="), std::nullopt },
        { "neither code nor token", post(QStringLiteral("/auth"), "email=x%40example.com"), true, 400, std::nullopt,
            std::nullopt },
        { "another path", post(QStringLiteral("/auth/guess"), ours), true, 404, std::nullopt, std::nullopt },
        { "a get of the return", get(QStringLiteral("/auth?") + QString::fromLatin1(ours)), true, 404, std::nullopt,
            std::nullopt },
        { "too large", post(QStringLiteral("/auth"), QByteArray(20000, 'a')), true, 413, std::nullopt, std::nullopt },
    };
    // Built through translate, so the comparison holds in whichever of the two languages is
    // active.
    const QByteArray startAgain = translate(QStringLiteral("Per accedere, avvia di nuovo l'accesso da Quenvale."),
        QStringLiteral("To sign in, start the sign-in again from Quenvale."))
                                      .toUtf8();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopbackSignInReturn::Answer answer = loopback.answer(row.request, row.fromThisUser);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.link, row.link);
        EXPECT_EQ(answer.location, row.location);
        if (row.status != 303) {
            EXPECT_TRUE(answer.page.startsWith("<!DOCTYPE html>"));
        }
        // A failed return's page says what to do.
        if (row.status >= 400) {
            EXPECT_TRUE(answer.page.contains(startAgain)) << answer.page.toStdString();
        }
    }

    // Finishing comes after the table because its rows need a live sign-in. The very form that
    // earned 200 above now gets 400.
    pending.finish(start.state);
    EXPECT_EQ(loopback.answer(get(QStringLiteral("/sign-in")), true).status, 404) << "no sign-in under way";
    EXPECT_EQ(loopback.answer(post(QStringLiteral("/auth"), ours), true).status, 400) << "a used state";
    LoopbackSignInReturn disabled(pending);
    EXPECT_FALSE(disabled.returnAddress()) << "no return address before the program asks for the loopback return";
    EXPECT_EQ(disabled.answer(post(QStringLiteral("/auth"), ours), true).link, std::nullopt);
}

// The kernel's socket table names the user of each end of a loopback connection: a connection of this process is
// this user's; a port nobody is connected from is nobody's.
TEST(LoopbackSignInReturn, TheSocketTableNamesThisUsersConnection)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    EXPECT_TRUE(LoopbackSignInReturn::peerIsThisUser(server.serverPort(), client.localPort()));
    // Flipping the lowest bit always gives a different port still in range, for example 50000
    // becomes 50001 and 50001 becomes 50000. The cast is needed because the operator yields an
    // int.
    EXPECT_FALSE(LoopbackSignInReturn::peerIsThisUser(server.serverPort(), quint16(client.localPort() ^ 1)));
    EXPECT_FALSE(LoopbackSignInReturn::peerIsThisUser(quint16(server.serverPort() ^ 1), client.localPort()));
}

// The listener on loopback: the start address redirects this user's browser to the page; the return address takes
// the page's post and hands the link on.
TEST(LoopbackSignInReturn, TheStartAddressAndTheReturnWorkOnLoopback)
{
    ManualClock clock;
    PendingSignIn pending(clock);
    LoopbackSignInReturn loopback(pending);
    QStringList delivered;
    loopback.enable([&delivered](const QString& link) { delivered.append(link); });
    const PendingSignIn::Start start = pending.begin();
    // Nothing has to listen on this port: the raw socket below doesn't follow the redirect, and
    // only the Location header is compared.
    const QUrl page(QStringLiteral("http://127.0.0.1:1/login?state=") + start.state);
    const std::optional<QUrl> address = loopback.startAddress(page);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->host(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(address->toString().contains(start.state)) << "the address the browser is handed holds no secret";
    EXPECT_FALSE(address->toString().contains(start.challenge));
    const std::optional<QUrl> back = loopback.returnAddress();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->port(), address->port());

    // The listener answers on this thread's event loop: the request goes from another, on a socket of its own.
    const auto exchange = [](quint16 port, const QByteArray& request) {
        // The async policy matters: a deferred task would never report ready to the polling below.
        // The socket is created inside the task because a Qt socket belongs to the thread that
        // makes it.
        auto reply = std::async(std::launch::async, [port, request] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(10000))
                return QByteArray();
            socket.write(request);
            socket.waitForBytesWritten(10000);
            QByteArray answer;
            // A reply may arrive in pieces, so reading goes on until the wait fails, which happens
            // when the listener closes the connection or after ten silent seconds.
            while (socket.waitForReadyRead(10000))
                answer += socket.readAll();
            return answer + socket.readAll();
        });
        // Calling get at once would block the very thread the listener answers on, so the future
        // is polled first.
        EXPECT_TRUE(waitFor([&reply] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return reply.get();
    };
    const QByteArray started = exchange(address->port(), get(address->path()));
    EXPECT_TRUE(started.startsWith("HTTP/1.1 303 ")) << started.toStdString();
    // The line breaks on both sides pin the whole header, so an address with anything appended
    // would not match.
    EXPECT_TRUE(started.contains("\r\nLocation: " + page.toString(QUrl::FullyEncoded).toUtf8() + "\r\n"))
        << started.toStdString();

    const QByteArray returned = exchange(back->port(), post(back->path(), "code=c0de&state=" + start.state.toLatin1()));
    EXPECT_TRUE(returned.startsWith("HTTP/1.1 200 ")) << returned.toStdString();
    // The reply reaching the client doesn't prove the handler has run, so the link is waited for.
    // Comparing the whole list also catches a link delivered twice by then.
    EXPECT_TRUE(waitFor([&delivered] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QStringList { QStringLiteral("quenvale://auth#code=c0de&state=") + start.state });
}

} // namespace
