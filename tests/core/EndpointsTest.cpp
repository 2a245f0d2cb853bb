/*
 * Checks the addresses the program connects to: the fixed ones built on the API base, the update
 * feed, the login page with its language, and the bases accepted at run time. The feed and base
 * rules are plain functions of their arguments, so tables of rows try them case by case. The
 * overloads that read stored settings run on the defaults fixture, which empties the store around
 * each case. Environment variables lie outside that store, so the test that sets one also clears
 * it.
 */
#include "core/SettingsKeys.h"
#include "core/Endpoints.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(Endpoints, FixedLocations)
{
    // The expected address is joined as text, which suits a base without a trailing slash; with
    // one it would read "//api/stats/usage".
    EXPECT_EQ(usageStatsURL(), QUrl(apiBaseURL().toString() + QStringLiteral("/api/stats/usage")));
    EXPECT_EQ(lifetimeStatsURL().path(), QStringLiteral("/api/stats/lifetime"));
    EXPECT_EQ(lifetimeStatsURL().host(), apiBaseURL().host());
    EXPECT_EQ(ollamaGenerateURL(), QUrl(QStringLiteral("http://127.0.0.1:11434/api/generate")));
    EXPECT_EQ(apiBaseURL().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(syncBaseURL().isValid());
}

TEST(Endpoints, UpdateFeedRule)
{
    // The base is handed in, so the expected texts below do not depend on the real pages address.
    const QUrl pages(QStringLiteral("https://pages.test"));
    struct Row {
        const char* name;
        // Absent and empty are different inputs: nullopt lets the rule go on to the override, an
        // empty text ends the search and gives the channel's own file.
        std::optional<QString> environment;
        std::optional<QString> override_;
        bool beta;
        QString expected;
    };
    // The channel matters only when neither address is used: the environment row has beta on and
    // still gives a.json, while the unparsable override with beta on falls back to
    // updates-beta.json.
    const Row rows[] = {
        { "nothing", std::nullopt, std::nullopt, false, QStringLiteral("https://pages.test/updates.json") },
        { "beta channel", std::nullopt, std::nullopt, true, QStringLiteral("https://pages.test/updates-beta.json") },
        { "environment wins over the override", QStringLiteral("https://feed.test/a.json"),
            QStringLiteral("https://other.test/b.json"), true, QStringLiteral("https://feed.test/a.json") },
        { "empty environment hides the override", QString(), QStringLiteral("https://other.test/b.json"), false,
            QStringLiteral("https://pages.test/updates.json") },
        { "override with a scheme", std::nullopt, QStringLiteral("http://127.0.0.1:8080/feed.json"), false,
            QStringLiteral("http://127.0.0.1:8080/feed.json") },
        { "override without a scheme", std::nullopt, QStringLiteral("feed.test/updates.json"), false,
            QStringLiteral("https://pages.test/updates.json") },
        { "unparsable override", std::nullopt, QStringLiteral("http://[broken"), true,
            QStringLiteral("https://pages.test/updates-beta.json") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(updateFeedURL(row.environment, row.override_, row.beta, pages).toString(), row.expected);
    }
}

class EndpointSettings : public DefaultsFixture { };

TEST_F(EndpointSettings, UpdateFeedReadsTheEnvironmentAndTheDefaults)
{
    // The variable outranks the stored settings, so one inherited from the shell would hide the
    // values written below.
    qunsetenv("QUENVALE_UPDATE_FEED");
    writeSetting(defaults(), SettingsKeys::updateBetaChannel, true);
    EXPECT_EQ(updateFeedURL(UserDefaults::standard()).path(), QStringLiteral("/updates-beta.json"));
    writeSetting(defaults(), SettingsKeys::updateFeedURLOverride, QStringLiteral("https://override.test/f.json"));
    EXPECT_EQ(updateFeedURL(UserDefaults::standard()), QUrl(QStringLiteral("https://override.test/f.json")));
    // Set but empty is not the same as unset: the override written above is still stored, yet the
    // answer goes back to the beta file.
    qputenv("QUENVALE_UPDATE_FEED", "");
    EXPECT_EQ(updateFeedURL(UserDefaults::standard()).path(), QStringLiteral("/updates-beta.json"));
    qunsetenv("QUENVALE_UPDATE_FEED");
}

TEST_F(EndpointSettings, LoginPageLanguage)
{
    // A missing item reads as an empty string, so an address without the language fails these
    // comparisons too.
    const auto lang = [](const QUrl& url) { return QUrlQuery(url).queryItemValue(QStringLiteral("lang")); };
    // Italian passes through, while German here and the stored Spanish below both become English.
    EXPECT_EQ(lang(webLoginURL(QStringLiteral("de"))), QStringLiteral("en"));
    EXPECT_EQ(lang(webLoginURL(QStringLiteral("it"))), QStringLiteral("it"));
    EXPECT_EQ(webLoginURL(QStringLiteral("it")).path(), QStringLiteral("/login"));
    EXPECT_EQ(QUrlQuery(webLoginURL(QStringLiteral("fr"))).queryItems().size(), 1);
    // This has to run before the write below, while the store still holds no language.
    EXPECT_EQ(lang(webLoginURL()), QStringLiteral("it")) << "UI language absent means Italian";
    writeSetting(defaults(), SettingsKeys::appLanguage, QStringLiteral("es"));
    EXPECT_EQ(lang(webLoginURL()), QStringLiteral("en"));
}

// A base given at run time: https anywhere, plain http only to this machine.
TEST(EndpointsRuntimeBase, OnlyHttpsOrLoopbackHttpIsAccepted)
{
    const struct {
        const char* name;
        QString text;
        bool accepted;
    } rows[] = {
        { "https host", QStringLiteral("https://api.example.com"), true },
        { "https with a path", QStringLiteral("https://example.com/backend/"), true },
        { "http loopback address", QStringLiteral("http://127.0.0.1:45123"), true },
        { "http other loopback address", QStringLiteral("http://127.0.0.2:8080"), true },
        { "http localhost", QStringLiteral("http://localhost:8080"), true },
        { "http IPv6 loopback", QStringLiteral("http://[::1]:8080"), true },
        { "http remote host", QStringLiteral("http://api.example.com"), false },
        { "http private address", QStringLiteral("http://192.168.1.5:8080"), false },
        { "http host named like loopback", QStringLiteral("http://127.0.0.1.example.com"), false },
        { "another scheme", QStringLiteral("ftp://127.0.0.1"), false },
        { "no host", QStringLiteral("https://"), false },
        { "blank", QStringLiteral("  "), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new string for each row, so a reason left by an earlier refusal cannot satisfy the
        // check below.
        QString refusal;
        const auto url = acceptedBaseOverride(row.text, &refusal);
        EXPECT_EQ(url.has_value(), row.accepted) << refusal.toStdString();
        if (!url) {
            EXPECT_FALSE(refusal.isEmpty());
        }
    }
}
