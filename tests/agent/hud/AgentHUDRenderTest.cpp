/*
 * Checks how renderHUD turns a HUD state into what is drawn: title, body, buttons, tone and hint.
 * The output depends on three inputs: the state, a flag saying that more cards wait, and the
 * interface language, which is set through a UILanguage object in scope rather than passed as an
 * argument. Tables compare whole cards, and smaller tests cover styles, the effect of the flag and
 * the translation of confirmation reasons.
 */
#include "HudTestSupport.h"

#include "agent/bridge/ConfirmationReasons.h"
#include "agent/hud/AgentHUDRender.h"

#include <gtest/gtest.h>

namespace {
using Style = AgentHUDRender::ButtonStyle;

// Keeps the button order, so comparing the lists also checks the position of each button.
QStringList ids(const AgentHUDRender& render)
{
    QStringList out;
    for (const auto& button : render.buttons)
        out.append(button.id);
    return out;
}

// Titles are compared apart from IDs because they follow the language, while an ID such as
// connect.yes is the same in Italian and English.
QStringList titles(const AgentHUDRender& render)
{
    QStringList out;
    for (const auto& button : render.buttons)
        out.append(button.title);
    return out;
}
} // namespace

TEST(AgentHUDRenderTest, CardsInBothLanguages)
{
    // A destructive request gets no allow button, just deny, plus next when more cards wait.
    // Approval goes through the word named in the hint.
    const auto destructive = AgentHUDState::waitingPermission(
        "s", "r", "iTerm 1", "Bash", "rm -rf /", true, QStringLiteral("cancella file"));
    // The more flag adds a next button to waiting cards and leaves connect, idle and done cards as
    // they are. Labels become upper-case titles on waiting cards, while the compact cards leave
    // the title empty and put the label or digest in the body. With an empty summary the body is
    // the tool name alone, without a colon, and with an empty digest it falls back to the label
    // and a finished text.
    const struct {
        const char* name;
        AgentHUDState state;
        bool more;
        QString lang;
        QString title;
        QString body;
        QStringList ids;
        QStringList titles;
    } rows[] = {
        { "connect it", AgentHUDState::connectPrompt("s", "iTerm 1", AgentKind::claude), false, "it", "QUENVALE",
            "Collegare Claude nel iTerm 1?", { "connect.yes", "connect.no" }, { "Sì", "No" } },
        { "connect en codex", AgentHUDState::connectPrompt("s", "tmux %1", AgentKind::codex), true, "en", "QUENVALE",
            "Connect Codex in tmux %1?", { "connect.yes", "connect.no" }, { "Yes", "No" } },
        { "idle", AgentHUDState::idle("s", "kitty 1"), true, "it", "", "kitty 1 · collegato", {}, {} },
        { "working en", AgentHUDState::working("s", "kitty 1"), false, "en", "", "kitty 1 · working", {}, {} },
        { "question options more", AgentHUDState::waitingQuestion("s", "r", "iTerm 1", "Quale?", { "a", "b" }), true,
            "it", "ITERM 1", "Quale?", { "opt.0", "opt.1", "next" }, { "a", "b", "Prossima" } },
        { "question six options", AgentHUDState::waitingQuestion("s", "r", "x", "Q", { "1", "2", "3", "4", "5", "6" }),
            false, "it", "X", "Q", { "opt.0", "opt.1", "opt.2", "opt.3" }, { "1", "2", "3", "4" } },
        { "question without options", AgentHUDState::waitingQuestion("s", "r", "x", "Q", {}), true, "en", "X", "Q",
            { "answer.yes", "answer.no", "answer.explain", "next" }, { "Yes", "No", "Explain", "Next" } },
        { "permission", AgentHUDState::waitingPermission("s", "r", "x", "Bash", "ls", false, std::nullopt), false, "it",
            "X", "Bash: ls", { "allow", "deny" }, { "Consenti", "Nega" } },
        { "permission no summary", AgentHUDState::waitingPermission("s", "r", "x", "Read", "", false, std::nullopt),
            false, "en", "X", "Read", { "allow", "deny" }, { "Allow", "Deny" } },
        { "destructive more", destructive, true, "it", "ITERM 1", "Bash: rm -rf /", { "deny", "next" },
            { "Nega", "Prossima" } },
        { "waiting idle", AgentHUDState::waitingIdle("s", "x"), false, "it", "X", "aspetta una tua istruzione", {},
            {} },
        { "done with digest", AgentHUDState::done("s", "x", "Tutto fatto", std::nullopt), true, "it", "", "Tutto fatto",
            {}, {} },
        { "done empty digest", AgentHUDState::done("s", "x", "", QStringLiteral("d")), false, "it", "", "x · ha finito",
            {}, {} },
        { "done empty digest en", AgentHUDState::done("s", "x", "", std::nullopt), false, "en", "", "x · done", {},
            {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Must be a named object made before renderHUD runs: it lasts until the end of the
        // iteration, and a temporary would be gone before the call.
        UILanguage language(row.lang);
        const auto render = renderHUD(row.state, row.more);
        EXPECT_TRUE(render.isVisible);
        EXPECT_EQ(render.title, row.title);
        EXPECT_EQ(render.body, row.body);
        EXPECT_EQ(ids(render), row.ids);
        EXPECT_EQ(titles(render), row.titles);
    }
}

TEST(AgentHUDRenderTest, StylesFlagsAndHints)
{
    const auto question = renderHUD(AgentHUDState::waitingQuestion("s", "r", "x", "Q", { "a", "b" }), false);
    // The first option alone is primary, so the order of the options also decides which one stands
    // out.
    EXPECT_EQ(question.buttons.at(0).style, Style::primary);
    EXPECT_EQ(question.buttons.at(1).style, Style::plain);

    const auto working = renderHUD(AgentHUDState::working("s", "x"), false);
    // Working and done cards are both compact; the bars tell them apart.
    EXPECT_TRUE(working.compact && working.showsBars);
    const auto done = renderHUD(AgentHUDState::done("s", "x", "d", QStringLiteral("long")), false);
    EXPECT_TRUE(done.compact && !done.showsBars);
    // The detail of a finished session goes to expandedBody, while the body shows the digest.
    EXPECT_EQ(done.expandedBody, QStringLiteral("long"));

    const auto plain = AgentHUDState::waitingPermission("s", "r", "x", "Bash", "rm -rf /", true, std::nullopt);
    // The two states differ in the reason alone, so any difference between their hints comes from
    // it.
    auto reasoned = plain;
    reasoned.reason = QStringLiteral("cancella");
    {
        // The inner block ends the Italian setting before the English one below is made, so the
        // two don't overlap.
        UILanguage language(QStringLiteral("it"));
        const auto render = renderHUD(plain, false);
        EXPECT_EQ(render.tone, AgentHUDRender::Tone::danger);
        EXPECT_EQ(render.buttons.at(0).style, Style::danger);
        EXPECT_EQ(render.hint, QStringLiteral("Di' o scrivi «conferma» per eseguire"));
        EXPECT_EQ(renderHUD(reasoned, false).hint, QStringLiteral("Di' o scrivi «conferma» per eseguire — cancella"));
    }
    UILanguage language(QStringLiteral("en"));
    // The sentence around it is translated, but «conferma» stays as it is in every language
    // tested, since it is the word the user has to say or type. A reason is appended after a dash;
    // one that isn't a known confirmation reason, like this one, stays untranslated.
    EXPECT_EQ(renderHUD(plain, false).hint, QStringLiteral("Say or type «conferma» to run it"));
    EXPECT_EQ(renderHUD(reasoned, false).hint, QStringLiteral("Say or type «conferma» to run it — cancella"));
}

TEST(AgentHUDRenderTest, MoreWaitingOnlyForWaitingCardsAndHiddenIsTheDefault)
{
    const AgentHUDState others[] = { AgentHUDState::connectPrompt("s", "x", AgentKind::claude),
        AgentHUDState::idle("s", "x"), AgentHUDState::working("s", "x"),
        AgentHUDState::done("s", "x", "d", std::nullopt), AgentHUDState::hidden() };
    // Rendering with and without the flag must give equal results, which rules out a next button
    // on these cards.
    for (const auto& state : others) {
        SCOPED_TRACE(int(state.kind));
        EXPECT_EQ(renderHUD(state, true), renderHUD(state, false));
    }
    // The flag is true here on purpose: a hidden HUD stays equal to the default render even when
    // more cards wait.
    const auto hidden = renderHUD(AgentHUDState::hidden(), true);
    EXPECT_EQ(hidden, AgentHUDRender::hidden());
    EXPECT_FALSE(hidden.isVisible);
    EXPECT_EQ(hidden.ringProgress, 1.0);
    // Without the flag this card has no buttons, so the single one here is next.
    EXPECT_EQ(renderHUD(AgentHUDState::waitingIdle("s", "x"), true).buttons.size(), 1);
}

// The reason a request is not known to be harmless is shown in the interface language; a destructive
// rule's own reason stays as it is written.
TEST(AgentHUDRenderTest, ConfirmationReasonsInTheInterfaceLanguage)
{
    using ConfirmationReasons::Kind;
    auto state = AgentHUDState::waitingPermission("s", "r", "x", "Bash", "flock x rm", true, std::nullopt);
    // The state holds the reason as text(kind) produces it, and translation happens at render
    // time. One state can therefore serve every row below.
    state.reason = ConfirmationReasons::text(Kind::wrapper);
    // The Italian, English and German rows give the hint from its start, the French and Chinese
    // ones just the dash and the reason. The comparison therefore looks at the end of the hint.
    const struct {
        const char* lang;
        const char* hint;
    } rows[] = {
        { "it", "Di' o scrivi «conferma» per eseguire — fa eseguire un altro comando (env, timeout, flock, xargs…)" },
        { "en", "Say or type «conferma» to run it — runs another command (env, timeout, flock, xargs…)" },
        { "de", "Sag oder schreib «conferma», um es auszuführen — führt einen anderen Befehl aus (env, timeout, flock, xargs…)" },
        { "fr", "— lance une autre commande (env, timeout, flock, xargs…)" },
        { "zh", "— 运行另一个命令（env、timeout、flock、xargs…）" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        UILanguage language(QString::fromUtf8(row.lang));
        // A missing hint becomes an empty string, so the row fails with a readable message instead
        // of throwing.
        const QString hint = renderHUD(state, false).hint.value_or(QString());
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(row.hint))) << hint.toStdString();
    }
    // The list is written by hand, so a new kind has to be added here to be covered. The wrapper
    // kind is left out because the table above checks it.
    for (const Kind kind : { Kind::unknownCommand, Kind::interpreterCode, Kind::builtByShell, Kind::unreadable, Kind::git,
             Kind::download, Kind::network, Kind::networkSend, Kind::keyRead, Kind::outsideProject, Kind::unknownPath,
             Kind::environment }) {
        UILanguage language(QStringLiteral("ru"));
        // The check fails if shown() hands the text back unchanged, which is what a kind without a
        // Russian translation would do.
        EXPECT_NE(ConfirmationReasons::shown(ConfirmationReasons::text(kind)), ConfirmationReasons::text(kind));
    }
    // This reason comes from a destructive rule and not from ConfirmationReasons, so it appears in
    // Italian behind the German sentence.
    state.reason = QStringLiteral("gira come amministratore (sudo)");
    UILanguage language(QStringLiteral("de"));
    EXPECT_TRUE(renderHUD(state, false).hint.value_or(QString()).endsWith(QStringLiteral("— gira come amministratore (sudo)")));
}
