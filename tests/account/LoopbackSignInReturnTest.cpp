#include "account/LoopbackSignInReturn.h"

#include "platform/HttpClient.h"
#include "support/DesktopTestHelpers.h"

#include <gtest/gtest.h>

#include <future>

namespace {

QByteArray post(const QString& path, const QByteArray& body)
{
    return "POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// What the listener answers each request, and the link it hands on.
TEST(LoopbackSignInReturn, OnlyAPostToTheSecretWithATokenBringsTheLink)
{
    const QString secret = QStringLiteral("/auth/5ec2e7");
    const QByteArray good = "token=a%2Bb%2Fc%3D&email=x%2By%40example.com";
    const struct {
        const char* name;
        QByteArray request;
        QString secret;
        int status;
        std::optional<QString> link;
    } rows[] = {
        { "the sign-in's post", post(secret, good), secret, 200,
            QStringLiteral("quenvale://auth#token=a%2Bb%2Fc%3D&email=x%2By%40example.com") },
        { "a token without an e-mail", post(secret, "token=t0k"), secret, 200,
            QStringLiteral("quenvale://auth#token=t0k&email=") },
        { "spaces as plus signs", post(secret, "token=t0k&email=a+b"), secret, 200,
            QStringLiteral("quenvale://auth#token=t0k&email=a%20b") },
        { "no token", post(secret, "email=x%40example.com"), secret, 400, std::nullopt },
        { "an empty token", post(secret, "token=&email=x"), secret, 400, std::nullopt },
        { "another path", post(QStringLiteral("/auth/guess"), good), secret, 404, std::nullopt },
        { "a query on the path", post(secret + QStringLiteral("?x=1"), good), secret, 200,
            QStringLiteral("quenvale://auth#token=a%2Bb%2Fc%3D&email=x%2By%40example.com") },
        { "no sign-in under way", post(secret, good), QString(), 404, std::nullopt },
        { "a get", "GET " + secret.toLatin1() + "?" + good + " HTTP/1.1\r\n\r\n", secret, 404, std::nullopt },
        { "too large", post(secret, QByteArray(20000, 'a')), secret, 413, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopbackSignInReturn::Answer answer = LoopbackSignInReturn::answer(row.request, row.secret);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.link, row.link);
        EXPECT_TRUE(answer.page.startsWith("<!DOCTYPE html>"));
    }
}

// The listener on loopback: off until enabled; a sign-in's address takes one post, which reaches the handler;
// the next sign-in gets another address.
TEST(LoopbackSignInReturn, TheSignInsAddressTakesOnePostOnLoopback)
{
    LoopbackSignInReturn loopback;
    EXPECT_FALSE(loopback.returnAddress()) << "no address before the program asks for the loopback return";
    QStringList delivered;
    loopback.enable([&delivered](const QString& link) { delivered.append(link); });
    const std::optional<QUrl> address = loopback.returnAddress();
    ASSERT_TRUE(address);
    EXPECT_EQ(address->scheme(), QStringLiteral("http"));
    EXPECT_EQ(address->host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(address->path().startsWith(QStringLiteral("/auth/")));
    EXPECT_GE(address->path().size(), 6 + 32) << "a secret too short to guess";

    const auto send = [](const QUrl& url) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded") });
        request.body = "token=secret-token&email=loop%40example.com";
        // The listener answers on this thread's event loop: the request goes from another.
        auto reply = std::async(std::launch::async, [request] { return HttpClient::perform(request); });
        EXPECT_TRUE(waitFor([&reply] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return reply.get().response;
    };
    const HttpResponse first = send(*address);
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(waitFor([&delivered] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QStringList { QStringLiteral("quenvale://auth#token=secret-token&email=loop%40example.com") });

    EXPECT_EQ(send(*address).status, 404) << "the address served its one sign-in";
    const std::optional<QUrl> next = loopback.returnAddress();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->port(), address->port());
    EXPECT_NE(next->path(), address->path());
    EXPECT_EQ(delivered.size(), 1);
}

} // namespace
