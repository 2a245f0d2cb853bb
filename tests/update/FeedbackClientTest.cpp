/*
 * Checks how feedback becomes report text, a JSON body and an HTTP request, and then what happens
 * when it is really sent. The first tests only compare returned values. The fixture's tests start
 * a backend process, send through the client and open the backend's SQLite file directly, so the
 * stored row is checked apart from the client's own answer. The settings store and the log show
 * the side effects, which must follow a successful send and be absent after a failed one.
 */
#include "core/SettingsKeys.h"
#include "update/FeedbackClient.h"

#include "history/TranscriptionRecord.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TranscriptionRecord record(QString raw, QString finalText, std::optional<QString> app)
{
    return TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), std::move(raw), std::move(finalText), app);
}

TEST(FeedbackClient, ReportTextNamesTheRecordAndIsCutAtTheLimit)
{
    // The expected text goes in with leading blanks and a line break at the end and comes out
    // trimmed, while the raw and final texts are copied as they are.
    EXPECT_EQ(FeedbackClient::reportText(record(QStringLiteral("ciao mondo"), QStringLiteral("Ciao mondo."),
                                             QStringLiteral("org.gnome.Terminal")),
                  QStringLiteral("  Ciao, mondo!\n")),
        QStringLiteral(
            "[report] expected: Ciao, mondo!\nraw: ciao mondo\nfinal: Ciao mondo.\napp: org.gnome.Terminal"));
    // Without a target application the app line is a hyphen.
    EXPECT_TRUE(
        FeedbackClient::reportText(record(QStringLiteral("a"), QStringLiteral("b"), std::nullopt), QStringLiteral("c"))
            .endsWith(QStringLiteral("\napp: -")));
    // Texts adding up to more than 4,000 characters: the cut falls inside the final text.
    const QString raw(2000, u'r');
    // The labels, the one-letter expected text and the raw text take 2,034 characters, so a cut at
    // 4,000 keeps 1,966 of these 2,100 letters.
    const QString finalText(2100, u'f');
    const QString text = FeedbackClient::reportText(record(raw, finalText, std::nullopt), QStringLiteral("x"));
    EXPECT_EQ(text.size(), FeedbackClient::kReportLimit);
    EXPECT_TRUE(text.endsWith(u'f'));
    // The app line comes last, so it is the first part lost when the report is too long.
    EXPECT_FALSE(text.contains(QStringLiteral("app:")));
}

TEST(FeedbackClient, BodyHasTheFiveKeysTrimmedAsTheRequestWants)
{
    struct Row {
        const char* name;
        QString text;
        QString email;
        QString expectedText;
        QString expectedEmail;
    };
    const Row rows[] = {
        { "blank message", QStringLiteral(" \n\t\n "), QString(), QString(), QString() },
        { "message trimmed at both ends", QStringLiteral("\n  bello \n"), QStringLiteral(" a@b.it\t"),
            QStringLiteral("bello"), QStringLiteral("a@b.it") },
        { "a line break in the address stays", QStringLiteral("x"), QStringLiteral("a@b.it\n"), QStringLiteral("x"),
            QStringLiteral("a@b.it\n") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject body = QJsonDocument::fromJson(
            FeedbackClient::requestBody(3, row.text, row.email, QStringLiteral("1.2.3"), QStringLiteral("Debian 12")))
                                     .object();
        // QJsonObject returns its keys sorted, so the expected list must be in alphabetical order.
        // Comparing the whole list also catches an added key.
        EXPECT_EQ(body.keys(),
            (QStringList { QStringLiteral("appVersion"), QStringLiteral("email"), QStringLiteral("macos"),
                QStringLiteral("rating"), QStringLiteral("text") }));
        EXPECT_EQ(body.value(QStringLiteral("rating")).toInt(), 3);
        EXPECT_EQ(body.value(QStringLiteral("text")).toString(), row.expectedText);
        EXPECT_EQ(body.value(QStringLiteral("email")).toString(), row.expectedEmail);
        EXPECT_EQ(body.value(QStringLiteral("appVersion")).toString(), QStringLiteral("1.2.3"));
        // This key carries whatever system description the caller gives, here a Linux one; the key
        // name has to stay as the request format has it.
        EXPECT_EQ(body.value(QStringLiteral("macos")).toString(), QStringLiteral("Debian 12"));
    }
    const HttpRequest request = FeedbackClient::request(QUrl(QStringLiteral("https://pages.example/site")), "{}");
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The endpoint is added after the base's own path: "/site" is kept and becomes
    // "/site/api/feedback".
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://pages.example/site/api/feedback")));
    EXPECT_EQ(request.headers,
        (QList<QPair<QByteArray, QByteArray>> { { QByteArray("Content-Type"), QByteArray("application/json") } }));
    EXPECT_EQ(request.timeout, std::chrono::milliseconds(15000));
}

class FeedbackBackendTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a backend
    // that did not start.
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    // Sends and waits for the completion on the main thread; how often it was called and its flag.
    std::pair<int, bool> send(const QUrl& base, int rating, const QString& text, const QString& email, bool markGiven)
    {
        int calls = 0;
        bool result = false;
        // Without a store the client has nowhere to mark the feedback as given; problem reports
        // are sent this way.
        FeedbackClient::sendFeedback(base, rating, text, email, markGiven ? &store : nullptr, [&](bool ok) {
            EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
            ++calls;
            result = ok;
        });
        EXPECT_TRUE(waitFor([&] { return calls > 0; }));
        // The wait above ends at the first call, so without this pause a completion called twice
        // would still be counted once.
        pump(50); // a second call would arrive by now
        return { calls, result };
    }

    // The rows of the backend's feedback table, as "rating|text|email|version|system".
    QStringList stored() const
    {
        // A named connection keeps this check apart from Qt's default database connection.
        const QString name = QStringLiteral("feedback-check");
        QStringList rows;
        {
            // The database handle and the query must be gone before removeDatabase is called,
            // since Qt warns about a connection still in use; the inner scope ends both in time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(backend.databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            // Ordering by id makes the row positions predictable. If the query fails the list
            // stays empty, just as for a table without rows.
            if (query.exec(QStringLiteral("SELECT rating, text, email, app_version, system FROM feedback ORDER BY id")))
                while (query.next())
                    rows.append(QStringList { query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString(), query.value(4).toString() }
                                    .join(u'|'));
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    BackendProcess backend;
    // The test's own settings store, where a sent feedback is marked.
    QTemporaryDir settings;
    // Must stay declared after the temporary folder: members are initialised in order of
    // declaration, and this path is built from the folder.
    UserDefaults store { settings.filePath(QStringLiteral("defaults.json")) };
};

TEST_F(FeedbackBackendTest, AMessageIsStoredAndMarksFeedbackGiven)
{
    // Taken before the send, whose log line is counted at the end of the test.
    const LogMark mark;
    EXPECT_EQ(send(backend.baseUrl(), 5, QStringLiteral(" Ottimo \n"), QStringLiteral("me@example.com "), true),
        std::make_pair(1, true));
    const QStringList rows = stored();
    ASSERT_EQ(rows.size(), 1);
    // Only the first three fields are compared, because the version and the system are filled in
    // by the client and not by this test.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("5|Ottimo|me@example.com|"))) << rows[0].toStdString();
    EXPECT_TRUE(store.boolValue(SettingsKeys::feedbackGiven.name()));
    EXPECT_EQ(mark.linesWith(QStringLiteral("feedback inviato (rating 5)")).size(), 1);
}

TEST_F(FeedbackBackendTest, AProblemReportArrivesWithoutMarkingFeedbackGiven)
{
    const QString text = FeedbackClient::reportText(
        record(QStringLiteral("ciao mondo"), QStringLiteral("Ciao mondo."), std::nullopt), QStringLiteral("Ciao!"));
    // A report goes through the same call as ordinary feedback, with rating 0, no address and no
    // store to mark.
    EXPECT_EQ(send(backend.baseUrl(), 0, text, QString(), false), std::make_pair(1, true));
    // Sections 0 to 2 are the rating, the text and the empty address, hence the bar at the end.
    // The report has line breaks but no bar of its own, so the split holds. With no row stored,
    // value(0) gives an empty string and the comparison fails without a crash.
    EXPECT_EQ(stored().value(0).section(u'|', 0, 2), QStringLiteral("0|") + text + QStringLiteral("|"));
    EXPECT_FALSE(store.boolValue(SettingsKeys::feedbackGiven.name()));
}

TEST_F(FeedbackBackendTest, RefusalsAndUnreachableServersAreFailures)
{
    const LogMark mark;
    // The backend refuses a body it cannot take (a rating out of range) with 400.
    EXPECT_EQ(send(backend.baseUrl(), 9, QStringLiteral("x"), QString(), true), std::make_pair(1, false));
    // Nobody listens on a port that was just freed.
    QTcpServer server;
    // Listening without a port number lets the system choose a free one, which is read before the
    // server closes.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    server.close();
    EXPECT_EQ(send(closed, 4, QStringLiteral("x"), QString(), true), std::make_pair(1, false));
    // One look at the end covers both sends: neither the refused body nor the unreachable server
    // may leave a row.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(store.boolValue(SettingsKeys::feedbackGiven.name()));
    EXPECT_TRUE(mark.linesWith(QStringLiteral("feedback inviato")).isEmpty());
}

} // namespace
