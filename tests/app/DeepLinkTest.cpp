#include "app/shell/DeepLink.h"
#include "account/PendingSignIn.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Sets only the kind and the failure flag; the other fields keep DeepLink's defaults, so a row
// built with this also expects parse to leave them untouched.
DeepLink connector(bool failed)
{
    DeepLink link;
    link.kind = DeepLink::Kind::connectorReturn;
    link.failed = failed;
    return link;
}

DeepLink signIn(const QString& token, const QString& email)
{
    DeepLink link;
    link.kind = DeepLink::Kind::signIn;
    link.token = token;
    link.email = email;
    return link;
}

// Starts from signIn with null strings, so a code return has the same kind as a token return and
// differs only in which fields are filled.
DeepLink codeReturn(const QString& code, const QString& state)
{
    DeepLink link = signIn(QString(), QString());
    link.code = code;
    link.state = state;
    return link;
}

TEST(DeepLink, parsesTheTwoReturnsAndIgnoresEverythingElse)
{
    struct Case {
        const char* name;
        const char* url;
        // nullopt means that parse must reject the URL altogether, not return an empty link.
        std::optional<DeepLink> expected;
    };
    // The rows fix the order of splitting and decoding. A fragment is cut at '&', then a token
    // pair at its first '=', so "token=a=b=c" gives "a=b=c". Only values are decoded: "%2D" in a
    // state becomes "-", while "%74oken" is not taken for "token". For the connector the mere
    // presence of an error item counts as failure, with or without a value.
    const std::vector<Case> cases = {
        { "connector return", "quenvale://connector-ok", connector(false) },
        { "connector return with an error item", "quenvale://connector-ok?error=denied", connector(true) },
        { "connector error item without value", "quenvale://connector-ok?state=1&error", connector(true) },
        { "connector return with another query", "quenvale://connector-ok?ok=1", connector(false) },
        { "connector return by path, empty host", "quenvale:///connector-ok", connector(false) },
        { "connector return by path, other host", "quenvale://x/connector-ok?error=1", connector(true) },
        { "sign-in return with a code", "quenvale://auth#code=c0d3&state=st%2Dat3",
            codeReturn(QStringLiteral("c0d3"), QStringLiteral("st-at3")) },
        { "a code without a state", "quenvale://auth#code=c0d3", codeReturn(QStringLiteral("c0d3"), QString()) },
        { "a code in the query is ignored", "quenvale://auth?code=c0d3&state=s", std::nullopt },
        { "a state alone is no return", "quenvale://auth#state=s", std::nullopt },
        { "another scheme", "https://connector-ok/", std::nullopt },
        { "a look-alike scheme", "quenvalex://connector-ok", std::nullopt },
        { "sign-in return", "quenvale://auth#token=abc123&email=ada%40example.com",
            signIn(QStringLiteral("abc123"), QStringLiteral("ada@example.com")) },
        { "sign-in without e-mail", "quenvale://auth#token=t0k", signIn(QStringLiteral("t0k"), QString()) },
        { "percent-decoded token", "quenvale://auth#token=a%2Bb%3Dc&email=x",
            signIn(QStringLiteral("a+b=c"), QStringLiteral("x")) },
        { "pieces not splitting in two are skipped", "quenvale://auth#junk&token=t&a=b=c&email=e",
            signIn(QStringLiteral("t"), QStringLiteral("e")) },
        { "token in the query is ignored", "quenvale://auth?token=abc&email=e", std::nullopt },
        { "e-mail but no token", "quenvale://auth#email=ada%40example.com", std::nullopt },
        { "empty token", "quenvale://auth#token=&email=e", std::nullopt },
        { "another host", "quenvale://login#token=abc", std::nullopt },
        { "sign-in on another scheme", "other://auth#token=abc", std::nullopt },
        { "a token holding '=' arrives whole", "quenvale://auth#token=YWJj==&email=e",
            signIn(QStringLiteral("YWJj=="), QStringLiteral("e")) },
        { "a token pair splits at its first '='", "quenvale://auth#token=a=b=c",
            signIn(QStringLiteral("a=b=c"), QString()) },
        { "a percent-encoded name is not the token's", "quenvale://auth#%74oken=abc&email=e", std::nullopt },
        { "a percent-encoded e-mail name is ignored", "quenvale://auth#token=t&%65mail=e",
            signIn(QStringLiteral("t"), QString()) },
        { "the host in other letters", "quenvale://AUTH#token=abc", std::nullopt },
        { "the scheme in other letters", "QUENVALE://auth#token=abc", std::nullopt },
        { "a malformed escape is kept as written", "quenvale://auth#token=t&email=a%zz",
            signIn(QStringLiteral("t"), QStringLiteral("a%zz")) },
        { "the later token wins", "quenvale://auth#token=one&token=two", signIn(QStringLiteral("two"), QString()) },
        { "empty pieces are skipped", "quenvale://auth#&&token=t&&email=e&",
            signIn(QStringLiteral("t"), QStringLiteral("e")) },
        { "no host", "quenvale:#token=abc", std::nullopt },
    };
    for (const Case& c : cases) {
        // All rows go through the same assertions, so the row's name is what tells which URL
        // failed.
        SCOPED_TRACE(c.name);
        const auto parsed = DeepLink::parse(QString::fromUtf8(c.url));
        // Must stay fatal and come first: once both sides agree on having a value, the dereference
        // of c.expected below is valid whenever parsed holds one. Two empty results pass without
        // further comparison.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

// Each sign-in has its own state and verifier; only its own state gets the verifier, within the window and until
// it is finished, and the challenge the page is given is the verifier's SHA-256.
TEST(PendingSignIn, onlyTheStateOfTheSignInUnderWayGetsItsVerifier)
{
    // Time moves only through advance(), so expiry is tested without waiting.
    ManualClock clock;
    PendingSignIn pending(clock);
    EXPECT_FALSE(pending.current()) << "nothing was opened";
    // A null state must not match the absence of a sign-in.
    EXPECT_FALSE(pending.verifierFor(QString()));

    const PendingSignIn::Start first = pending.begin();
    EXPECT_GE(first.state.size(), 32);
    const PendingSignIn::Start second = pending.begin();
    EXPECT_NE(first.state, second.state);
    EXPECT_NE(first.challenge, second.challenge);
    // Three minutes must lie inside the window, since the second state still gets its verifier
    // below. The first state's refusal therefore comes from being replaced, not from its age.
    clock.advance(std::chrono::minutes(3));
    EXPECT_FALSE(pending.verifierFor(first.state)) << "a sign-in given up for a newer one";
    const std::optional<QString> verifier = pending.verifierFor(second.state);
    ASSERT_TRUE(verifier);
    // 43 is the shortest verifier that RFC 7636 allows.
    EXPECT_GE(verifier->size(), 43);
    EXPECT_EQ(PendingSignIn::challengeOf(*verifier), second.challenge);
    // RFC 7636's example: the S256 challenge of its verifier.
    EXPECT_EQ(PendingSignIn::challengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // Picks whichever case change really alters the state: "aB1" is tried as "AB1", but "AB1",
    // already upper case, as "ab1". Matching must be case-sensitive.
    EXPECT_FALSE(
        pending.verifierFor(second.state.toUpper() == second.state ? second.state.toLower() : second.state.toUpper()));
    ASSERT_TRUE(pending.claim(second.state));
    EXPECT_FALSE(pending.claim(second.state)) << "one return at a time trades the sign-in's code";
    pending.release(second.state);
    EXPECT_TRUE(pending.claim(second.state)) << "a failed trade leaves the sign-in open";
    // The second sign-in is still claimed here, so the next check also shows that a claim doesn't
    // withhold the verifier.
    pending.finish(first.state);
    EXPECT_TRUE(pending.verifierFor(second.state)) << "finishing another state changes nothing";
    pending.finish(second.state);
    EXPECT_FALSE(pending.verifierFor(second.state)) << "a finished sign-in's state is used";
    EXPECT_FALSE(pending.isPending());

    const PendingSignIn::Start late = pending.begin();
    // One second past the window, counted from this begin(), so the exact boundary is left
    // untested. No finish() is called: expiry alone must also clear current().
    clock.advance(PendingSignIn::window + std::chrono::seconds(1));
    EXPECT_FALSE(pending.verifierFor(late.state)) << "too late";
    EXPECT_FALSE(pending.current());
}

} // namespace
