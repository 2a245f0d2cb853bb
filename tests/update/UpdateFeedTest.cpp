/*
 * Follows an update feed from its address to the decision whether the entry is newer than the
 * running version. Version parsing and comparison come first, then the decoding of the JSON entry,
 * the choice between versions and builds, and the rule on which addresses may be fetched. These
 * tests are mostly tables of input and expected result. The last test runs the real fetch against
 * a local HTTP server and decodes what it returns.
 */
#include "update/FeedEntry.h"
#include "update/UpdateFeed.h"
#include "update/Versions.h"

#include "support/DesktopTestHelpers.h"
#include "support/StandInServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// Turns the result into a word, so that the table can be written in plain text and a failure
// prints "older" or "newer". A value outside the three cases gives an empty string, which matches
// no row.
QString orderName(VersionOrder order)
{
    switch (order) {
    case VersionOrder::ascending:
        return QStringLiteral("older");
    case VersionOrder::same:
        return QStringLiteral("same");
    case VersionOrder::descending:
        return QStringLiteral("newer");
    }
    return {};
}

TEST(Versions, ParsingKeepsNumbersAndPreReleaseIdentifiers)
{
    struct Row {
        const char* text;
        QList<qint64> numbers;
        QStringList preRelease;
    };
    // A number is the run of digits a part starts with, and 0 if there is none: "1..3" gives 1, 0,
    // 3 and "2rc1.beta" gives 2, 0. A number too large for 64 bits also becomes 0. Blanks around
    // the text and a leading "v" are dropped, as is everything from the plus sign on, and empty
    // pre-release identifiers are skipped.
    const Row rows[] = {
        { "1..3", { 1, 0, 3 }, {} }, { "1.2rc", { 1, 2 }, {} }, { " v1.3\n", { 1, 3 }, {} },
        { "1.2.0-beta..2+77", { 1, 2, 0 }, { QStringLiteral("beta"), QStringLiteral("2") } }, { "", { 0 }, {} },
        { "2rc1.beta", { 2, 0 }, {} }, { "99999999999999999999.1", { 0, 1 }, {} },
        { "١.2", { 0, 2 }, {} }, // Arabic-Indic digits are numeric but not ASCII: 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The rows are UTF-8, which matters for the one with Arabic-Indic digits; read as Latin-1
        // it would test other characters.
        const ParsedVersion parsed = parseVersion(QString::fromUtf8(row.text));
        EXPECT_EQ(parsed.numbers, row.numbers);
        EXPECT_EQ(parsed.preRelease, row.preRelease);
    }
}

TEST(Versions, ComparisonOrdersReleasesPreReleasesAndIgnoresBuildMetadata)
{
    struct Row {
        const char* a;
        const char* b;
        const char* expected;
    };
    // The expected word describes the first version as seen from the second. Parts compare as
    // numbers, so 1.10 is newer than 1.9, and missing parts count as 0. A pre-release is older
    // than its release; numeric identifiers rank below words, and a longer list wins when the
    // start is equal. "1.2.0-+3" has a hyphen with nothing after it, so it counts as a release and
    // is newer than "1.2.0-2".
    const Row rows[] = {
        { "v1.3", "1.2.9", "newer" },
        { "1.2", "1.2.0", "same" },
        { "1.10", "1.9", "newer" },
        { "1.2.0+45", "1.2.0+99", "same" },
        { "1.2.0-beta.2", "1.2.0-beta.10", "older" },
        { "1.2.0-beta.10", "1.2.0", "older" },
        { "1.2.0", "1.2.0-rc.1", "newer" },
        { "1.2.0-2", "1.2.0-beta", "older" },
        { "1.2.0-alpha", "1.2.0-alpha.1", "older" },
        { "1.2.0-alpha", "1.2.0-beta", "older" },
        { "1.2.0-rc", "1.2.0-beta", "newer" },
        { "1.2.0-+3", "1.2.0-2", "newer" },
        { "abc", "xyz", "same" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(orderName(compareVersions(QString::fromUtf8(row.a), QString::fromUtf8(row.b))),
            QString::fromLatin1(row.expected));
    }
}

TEST(FeedEntry, DecodingFollowsTheKeyRules)
{
    // Only the version and the url are required. Missing texts become empty and a missing size 0,
    // while the checksum and the build stay unset, so their absence can be told from an empty
    // value.
    const auto minimal = UpdateFeedEntry::decode(R"({"version":"1.2","url":"https://x/q.tar.gz"})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->changelog, QString());
    EXPECT_EQ(minimal->size, 0);
    EXPECT_FALSE(minimal->sha256);
    EXPECT_EQ(minimal->date, QString());
    EXPECT_FALSE(minimal->build);

    const auto numberBuild = UpdateFeedEntry::decode(R"({"version":"1.2","url":"u","build":142})");
    const auto stringBuild = UpdateFeedEntry::decode(R"({"version":"1.2","url":"u","build":"142"})");
    ASSERT_TRUE(numberBuild && stringBuild);
    // A build may be written as a number or as a string, and both decode to the same entry.
    EXPECT_EQ(*numberBuild, *stringBuild);
    // A build of another type is ignored and does not spoil the entry: the result is still
    // dereferenced here.
    EXPECT_FALSE(UpdateFeedEntry::decode(R"({"version":"1.2","url":"u","build":true})")->build);

    const auto full = UpdateFeedEntry::decode(
        R"({"version":" 1.2\t","url":"u","changelog":"n","size":1024,"sha256":"AB","date":"2026-01-02","extra":1})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, QStringLiteral(" 1.2\t")); // kept untrimmed
    EXPECT_EQ(full->size, 1024);
    EXPECT_EQ(full->sha256, QStringLiteral("AB"));
    // The blanks kept in the decoded version do no harm, because the comparison trims them itself.
    EXPECT_EQ(compareVersions(full->version, QStringLiteral("1.2")), VersionOrder::same);

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // Each of these gives no entry at all, not a partly filled one. A version of blanks counts as
    // missing, and a number is not converted to text as it is for the build.
    const Row rejected[] = {
        { "an array holding an entry", R"([{"version":"1.2","url":"u"}])" },
        { "blank version", R"({"version":" \t ","url":"u"})" },
        { "no url", R"({"version":"1.2"})" },
        { "version not a string", R"({"version":1.2,"url":"u"})" },
        { "not JSON", "<html>404</html>" },
    };
    for (const Row& row : rejected) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(UpdateFeedEntry::decode(row.bytes));
    }
}

TEST(FeedEntry, NewerComparesVersionsThenBuildsWhenBothExist)
{
    // Builds an entry with just the fields this decision needs; the url is only a placeholder.
    const auto entry = [](const char* version, std::optional<QString> build) {
        UpdateFeedEntry e;
        e.version = QString::fromLatin1(version);
        e.url = QStringLiteral("u");
        e.build = std::move(build);
        return e;
    };
    EXPECT_TRUE(UpdateFeedEntry::isNewer(entry("1.3", std::nullopt), QStringLiteral("1.2.9"), std::nullopt));
    // An older version loses at once, whatever the builds are.
    EXPECT_FALSE(UpdateFeedEntry::isNewer(entry("1.2", std::nullopt), QStringLiteral("1.3"), QStringLiteral("5")));
    // With equal versions the builds decide, and as numbers: 120 is above 99, although as text
    // "120" would sort first.
    EXPECT_TRUE(
        UpdateFeedEntry::isNewer(entry("1.2", QStringLiteral("120")), QStringLiteral("1.2"), QStringLiteral("99")));
    // If either side has no build the equal versions stand, and nothing is newer. The next two
    // checks show that an empty build counts as none.
    EXPECT_FALSE(UpdateFeedEntry::isNewer(entry("1.2", QStringLiteral("120")), QStringLiteral("1.2"), std::nullopt));
    EXPECT_FALSE(
        UpdateFeedEntry::isNewer(entry("1.2", QStringLiteral("")), QStringLiteral("1.2"), QStringLiteral("1")));
    EXPECT_FALSE(
        UpdateFeedEntry::isNewer(entry("1.2", QStringLiteral("120")), QStringLiteral("1.2"), QStringLiteral("")));
}

TEST(UpdateFeed, OnlyHttpsOrLoopbackHttpIsFetched)
{
    struct Row {
        const char* url;
        bool feed;
        bool download;
    };
    // Plain http passes only for the loopback address. A file may serve as the feed but not as a
    // download, the only row where the two answers differ, and https without a host is refused.
    const Row rows[] = {
        { "https://app.quenvale.app/updates.json", true, true },
        { "http://127.0.0.1:8080/updates.json", true, true },
        { "http://app.quenvale.app/updates.json", false, false },
        { "file:///tmp/updates.json", true, false },
        { "ftp://app.quenvale.app/q.tar.gz", false, false },
        { "https:///nohost", false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(updateTransportAllowed(url, true), row.feed);
        EXPECT_EQ(updateTransportAllowed(url, false), row.download);
    }
}

// Fetches with loadFeed and waits for its one completion on the main thread.
std::optional<QByteArray> fetchOnce(const QUrl& url)
{
    // The count is needed beside the body: a failed fetch also completes, with no value, and would
    // otherwise look the same as one that has not finished.
    int calls = 0;
    std::optional<QByteArray> body;
    loadFeed(url, nullptr, [&](std::optional<QByteArray> result) {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        ++calls;
        body = std::move(result);
    });
    EXPECT_TRUE(waitFor([&] { return calls > 0; }));
    return body;
}

TEST(UpdateFeed, ABodyComesOnlyWithASuccessfulStatus)
{
    StandInServer server;
    server.get("/updates.json", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"version":"9.9","url":"u"})");
    });
    // Sends the same valid body as the first route, so only the 404 status can explain why nothing
    // is returned.
    server.get("/missing.json", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"version":"9.9","url":"u"})", 404);
    });
    ASSERT_TRUE(server.start());
    const auto good = fetchOnce(QUrl(server.baseUrl() + QStringLiteral("/updates.json")));
    ASSERT_TRUE(good);
    EXPECT_EQ(UpdateFeedEntry::decode(*good)->version, QStringLiteral("9.9"));
    EXPECT_FALSE(fetchOnce(QUrl(server.baseUrl() + QStringLiteral("/missing.json"))));
    // Refused before any connection: nothing reaches a server over plain http elsewhere.
    EXPECT_FALSE(fetchOnce(QUrl(QStringLiteral("http://updates.quenvale.invalid/updates.json"))));
}

} // namespace
