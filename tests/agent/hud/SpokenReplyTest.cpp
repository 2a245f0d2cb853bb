/*
 * Checks how dictated words become an answer to the agent, without a display or a speech server.
 * Each table row holds an input and the result it must give, and the loops name the row in any
 * failure. Text is first checked for its normalised form, then whole replies are classified
 * against the state on the card, and last the option matcher is called directly for its edge
 * cases. The same words can give different results, because the state decides which replies count.
 */
#include "HudTestSupport.h"

#include "agent/hud/SpokenReply.h"

#include <gtest/gtest.h>

namespace {
using Kind = SpokenReply::Kind;
const SpokenReply allow = SpokenReply::of(Kind::allow);
const SpokenReply deny = SpokenReply::of(Kind::deny);
const SpokenReply unclear = SpokenReply::of(Kind::unclear);
// Expected result that carries words: a chosen option in its own spelling, or the reply itself
// when no option fits.
SpokenReply text(const QString& t)
{
    return SpokenReply::of(Kind::text, t);
}
} // namespace

TEST(SpokenReplyTest, Normalisation)
{
    // Case and the accent of "Sì" go, but ß stays. Punctuation turns into a space, runs of spaces
    // shrink to one and the ends are trimmed, so "d'accordo" becomes two words while "?!…" leaves
    // nothing. The 𝒜 row needs two UTF-16 units kept together.
    const struct {
        QString in;
        QString out;
    } rows[] = {
        { "  Sì! ", "si" },
        { "SÌ.", "si" },
        { "d'accordo", "d accordo" },
        { "Va   bene,\n grazie", "va bene grazie" },
        { "?!…", "" },
        { "Größe 12", "große 12" },
        { "𝒜bc", "𝒜bc" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in.toStdString());
        EXPECT_EQ(normalizeSpokenText(row.in), row.out);
    }
    EXPECT_EQ(lettersDigitsOrSpaces("a-1é"), QStringList({ "a", " ", "1", "é" }));
}

TEST(SpokenReplyTest, OnlyAnExplicitConfirmationAllowsADestructiveRequest)
{
    // The sixth argument marks the request as destructive.
    const auto safe = AgentHUDState::waitingPermission("s", "r", "l", "Bash", "ls", false, std::nullopt);
    const auto risky = AgentHUDState::waitingPermission("s", "r", "l", "Bash", "rm -rf /", true, std::nullopt);
    const auto connect = AgentHUDState::connectPrompt("s", "l", AgentKind::claude);
    // The whole reply must be a known phrase: "si" and "confermo" each allow, yet "si confermo" is
    // unclear. "don't" normalises to "don t" and so misses the entry that "dont" hits.
    const struct {
        const char* name;
        QString said;
        AgentHUDState state;
        SpokenReply expected;
    } rows[] = {
        { "si", "si", safe, allow },
        { "accent capitals stop", "SÌ.", safe, allow },
        { "exclamation", "sì!", safe, allow },
        { "confirm on safe", "Confermo", safe, allow },
        { "two list words", "si confermo", safe, unclear },
        { "no on safe", "No.", safe, deny },
        { "english no", "don't", safe, unclear },
        { "english dont", "dont", safe, deny },
        { "apostrophe splits", "d'accordo", safe, unclear },
        { "one word", "daccordo", safe, allow },
        { "yes on destructive", "sì", risky, unclear },
        { "ok on destructive", "ok", risky, unclear },
        { "go ahead on destructive", "go ahead", risky, unclear },
        { "confirmo on destructive", "confermo", risky, allow },
        { "i confirm on destructive", "I confirm.", risky, allow },
        { "no on destructive", "no", risky, deny },
        { "empty on destructive", "", risky, unclear },
        { "connect yes", "Sì", connect, allow },
        { "connect confirm", "conferma", connect, unclear },
        { "connect stop", "stop", connect, deny },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classifySpokenReply(row.said, row.state), row.expected);
    }
}

TEST(SpokenReplyTest, QuestionsAndInstructions)
{
    // The order matters: "build" also occurs inside the first option, so taking the first
    // containment would answer "Build!" with the wrong one.
    const auto question = AgentHUDState::waitingQuestion(
        "s", "r", "l", "Quale?", { "Usa la cartella build", "build", "Annulla tutto" });
    const struct {
        const char* name;
        QString said;
        AgentHUDState state;
        SpokenReply expected;
    } rows[] = {
        { "exact wins over earlier containment", "Build!", question, text("build") },
        { "containment", "usa la cartella", question, text("Usa la cartella build") },
        { "reply contains option", "annulla tutto subito", question, text("Annulla tutto") },
        { "no match keeps the words", "  No, usa la cartella dist ", question, text("No, usa la cartella dist") },
        { "punctuation only", "?!", question, unclear },
        { "no options", "sì", AgentHUDState::waitingQuestion("s", "r", "l", "Q", {}), text("sì") },
        { "hidden types", "  Rifai i test.  ", AgentHUDState::hidden(),
            SpokenReply::of(Kind::typeIntoTerminal, "Rifai i test.") },
        { "done types", "sì", AgentHUDState::done("s", "l", "d", std::nullopt),
            SpokenReply::of(Kind::typeIntoTerminal, "sì") },
        { "working types", "x", AgentHUDState::working("s", "l"), SpokenReply::of(Kind::typeIntoTerminal, "x") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classifySpokenReply(row.said, row.state), row.expected);
    }
    // An empty side matches nothing. "!!" normalises to empty text, which would otherwise count as
    // contained in every reply.
    EXPECT_EQ(matchSpokenOption("", { "a" }), std::nullopt);
    EXPECT_EQ(matchSpokenOption("a", {}), std::nullopt);
    EXPECT_EQ(matchSpokenOption("x", { "!!", "y" }), std::nullopt);
    // Containment counts whole words: a word that merely holds an option's letters names nothing.
    EXPECT_EQ(matchSpokenOption("il blue credo", { "Red", "Blue" }), std::optional<QString>("Blue"));
    EXPECT_EQ(matchSpokenOption("credo", { "Red", "Blue" }), std::nullopt);
}
