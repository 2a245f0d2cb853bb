/*
 * Exercises the real HTTP transport against a local server and against a port where nobody
 * listens. Each test passes a sending lambda to a helper that blocks until the completion fires,
 * then checks the status and error pair. The server's own record of received requests shows what
 * went over the wire.
 */
#include "account/sync/URLSessionSyncTransport.h"

#include "support/StandInServer.h"

#include <QTcpServer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

namespace {

using Answer = std::pair<std::optional<int>, std::optional<QString>>;

// Makes one asynchronous send look synchronous. The promise is shared with the completion, which
// may run on another thread.
Answer call(const std::function<void(SyncTransport::Completion)>& send)
{
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    send([promise](std::optional<int> status, std::optional<QString> error) { promise->set_value({ status, error }); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
}

TEST(URLSessionSyncTransport, postAndDeleteCarryExactlyTheirHeadersAndReportTheStatus)
{
    StandInServer server;
    server.post("/api/sync/sessions", [](const httplib::Request&, httplib::Response& res) {
        // A status other than 200 and a body nobody asked for: the status must come through
        // unchanged.
        res.status = 202;
        res.set_content("ignored", "text/plain");
    });
    // A 404 is still a reply, so the transport must report it as a status with no error.
    server.del("/api/sync/sessions", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    ASSERT_TRUE(server.start());
    const QUrl url(server.baseUrl() + "/api/sync/sessions");
    URLSessionSyncTransport transport(std::chrono::seconds(20));

    const Answer posted = call([&](auto done) { transport.post(url, R"({"sessions":[]})", "tok-9", done); });
    EXPECT_EQ(posted.first, 202);
    EXPECT_FALSE(posted.second);
    const Answer deleted = call([&](auto done) { transport.del(url, "tok-9", done); });
    EXPECT_EQ(deleted.first, 404);
    EXPECT_FALSE(deleted.second);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(received[0].headers.value("authorization"), "Bearer tok-9");
    EXPECT_EQ(received[0].body, R"({"sessions":[]})");
    EXPECT_EQ(received[1].method, "DELETE");
    EXPECT_EQ(received[1].headers.value("authorization"), "Bearer tok-9");
    // A delete has no body, so it must not announce a content type either.
    EXPECT_FALSE(received[1].headers.contains("content-type"));
    EXPECT_TRUE(received[1].body.isEmpty());
    // The x-qv headers belong to other calls, such as the admin overview; sync requests go without
    // them.
    for (const auto& request : received) {
        EXPECT_FALSE(request.headers.contains("x-qv-version"));
        EXPECT_FALSE(request.headers.contains("x-qv-platform"));
    }
}

TEST(URLSessionSyncTransport, noReplyGivesNoStatusAndAnError)
{
    // A port that was free a moment ago and has nobody listening now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    URLSessionSyncTransport transport(std::chrono::seconds(20));
    const Answer answer = call([&](auto done) {
        transport.post(QUrl(QStringLiteral("http://127.0.0.1:%1/api/sync/sessions").arg(port)), "{}", "t", done);
    });
    EXPECT_FALSE(answer.first);
    // Status and error are separate: no reply leaves the first empty and fills the second.
    ASSERT_TRUE(answer.second);
}

} // namespace
