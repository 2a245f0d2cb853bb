/*
 * Covers the building of the screen context that goes with a dictation: cleaning of single fields,
 * the initial context made without reading the screen, and its enrichment by reads that must start
 * before a deadline. The reads are closures supplied by each test, and the clock is a plain
 * variable, so time moves only when a test moves it. That makes the deadline cases exact, with no
 * real waiting.
 */
#include "voiceagent/StructureContext.h"

#include "voiceagent/ScreenReads.h"

#include <gtest/gtest.h>

namespace {

// Reads the screen through the test's own answers.
class ScriptedReads final : public ScreenReads {
public:
    using Read = std::function<std::optional<QString>()>;
    ScriptedReads(Read title, Read selection, Read beforeCaret)
        : m_title(std::move(title))
        , m_selection(std::move(selection))
        , m_beforeCaret(std::move(beforeCaret))
    {
    }
    // Each call runs its closure again and nothing is cached, so a counter inside the closure
    // counts the actual reads.
    std::optional<QString> windowTitle() override { return m_title(); }
    std::optional<QString> selection() override { return m_selection(); }
    std::optional<QString> textBeforeCaret() override { return m_beforeCaret(); }

private:
    Read m_title;
    Read m_selection;
    Read m_beforeCaret;
};

TEST(StructureContext, FieldsAreCleanedAndCutToTheirLimits)
{
    // Newlines and tabs survive, but a carriage return and other control characters are dropped.
    // Only the escape character itself goes, so its printable tail "[2J" remains. A run of four
    // quotes is removed while a pair is kept, and a no-break space at either end is trimmed like
    // an ordinary one.
    const struct {
        QString in;
        qsizetype limit;
        QString out;
    } rows[] = {
        { QString(150, QLatin1Char('t')), 120, QString(120, QLatin1Char('t')) },
        { QStringLiteral("a\nb\tc\rd"), 600, QStringLiteral("a\nb\tcd") },
        { QStringLiteral("x\"\"\"\"y"), 600, QStringLiteral("xy") },
        { QStringLiteral("x\"\"y"), 600, QStringLiteral("x\"\"y") },
        { QStringLiteral("\u00A0Terminale\u00A0"), 60, QStringLiteral("Terminale") },
        { QStringLiteral("a\u0001\u001B[2Jb\u007F"), 60, QStringLiteral("a[2Jb") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in.toStdString());
        EXPECT_EQ(StructureContext::clean(row.in, row.limit), row.out);
    }
}

TEST(StructureContext, InitialNamesTheAgentAndMapsTheMixedLanguageToItalian)
{
    const StructureContext::Frontmost terminal { QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminale") };
    // The session's agent decides the name even though a frontmost application is given too; that
    // application only fills the app field.
    const auto claude = StructureContext::initial(
        AgentKind::claude, QStringLiteral(" /home/anna/app "), terminal, QStringLiteral("misto"));
    EXPECT_EQ(claude.agent, QStringLiteral("claude-code"));
    EXPECT_EQ(claude.app, QStringLiteral("Terminale"));
    EXPECT_EQ(claude.cwd, QStringLiteral("/home/anna/app"));
    EXPECT_EQ(claude.lang, QStringLiteral("it"));
    // The fields that need a screen read stay empty here, and enrich fills them later.
    EXPECT_TRUE(claude.windowTitle.isEmpty() && claude.selection.isEmpty() && claude.preceding.isEmpty());

    EXPECT_EQ(StructureContext::initial(AgentKind::codex, std::nullopt, std::nullopt, QStringLiteral("auto")).lang,
        QStringLiteral("auto"));
    EXPECT_EQ(
        StructureContext::initial(AgentKind::codex, std::nullopt, std::nullopt, {}).agent, QStringLiteral("codex"));
    // Without a session the frontmost application names it.
    EXPECT_EQ(StructureContext::initial(std::nullopt, std::nullopt, std::nullopt, {}).agent, QStringLiteral("other"));
    // An application without a name is shown by its identifier, which also decides the agent when
    // there is no session.
    const StructureContext::Frontmost nameless { QStringLiteral("com.openai.chat"), {} };
    const auto chat = StructureContext::initial(std::nullopt, std::nullopt, nameless, {});
    EXPECT_EQ(chat.agent, QStringLiteral("chat"));
    EXPECT_EQ(chat.app, QStringLiteral("com.openai.chat"));
    EXPECT_EQ(StructureContext::agentForApplication(QStringLiteral("com.todesktop.230313mzl4w4u92")),
        QStringLiteral("cursor"));
}

TEST(StructureContext, EnrichReadsOnlyBeforeTheDeadlineAndKeepsAKnownAgent)
{
    // "robot" is not an agent name the context knows, so enrich is expected to turn it into
    // "other", while app is carried over unchanged.
    StructureContext base;
    base.agent = QStringLiteral("robot");
    base.app = QStringLiteral("Terminale");
    base.lang = QStringLiteral("it");
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1000);
    QDateTime clock = start;
    int reads = 0;
    // The title read takes past the deadline: the two later reads never start.
    const auto selectionRead = [&]() -> std::optional<QString> {
        ++reads;
        return QStringLiteral("sel");
    };
    ScriptedReads slow(
        [&]() -> std::optional<QString> {
            ++reads;
            // Moves the clock to 400 ms, past the deadline of 300 ms, while the title read is
            // still running.
            clock = start.addMSecs(400);
            return QString(150, QLatin1Char('w'));
        },
        selectionRead, selectionRead);
    const auto enriched = StructureContext::enrich(base, start.addMSecs(300), slow, [&] { return clock; });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(enriched.agent, QStringLiteral("other"));
    // A read that began in time keeps its result even if it ends late; the title is still cut from
    // 150 characters to 120.
    EXPECT_EQ(enriched.windowTitle.size(), 120);
    EXPECT_TRUE(enriched.selection.isEmpty());
    EXPECT_EQ(enriched.app, QStringLiteral("Terminale"));

    // The clock is set back, or the 400 ms left by the slow read would stop the quick reads as
    // well.
    clock = start;
    // A title read that yields nothing does not prevent the two reads after it.
    ScriptedReads quick([] { return std::optional<QString>(); },
        [] { return std::optional<QString>(QStringLiteral("riga 1\nriga 2\r")); },
        [] { return std::optional<QString>(QString(500, QLatin1Char('p'))); });
    const auto full = StructureContext::enrich(base, start.addMSecs(300), quick, [&] { return clock; });
    EXPECT_EQ(full.selection, QStringLiteral("riga 1\nriga 2"));
    EXPECT_EQ(full.preceding.size(), 400);
    // A deadline already past reads nothing.
    const auto none = StructureContext::enrich(base, start, quick, [&] { return clock; });
    // The deadline equals the current time here, so a read needs a moment strictly before it.
    EXPECT_TRUE(none.selection.isEmpty() && none.preceding.isEmpty());
}

} // namespace
