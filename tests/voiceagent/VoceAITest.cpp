/*
 * Drives the controller from arming, through the plan for one dictation, to delivery into an
 * agent's terminal. A plan fixes the session, its terminal and the screen context; deliver then
 * turns the text into a key, a structured prompt or a clipboard copy, or hands it back to be typed
 * as usual. One desk object plays the session, terminal, structuring and screen roles, and the
 * schedulers run work at once unless told to hold it, so results can be checked without waiting.
 * The remaining tests cover the command phrases, the shortcut and its settings, and a controller
 * built without roles.
 */
#include "core/SettingsKeys.h"
#include "voiceagent/VoceAI.h"

#include "platform/UserDefaults.h"
#include "support/FakeClipboard.h"
#include "support/FakeGlobalHotKeys.h"
#include "support/ImmediateScheduler.h"
#include "support/LogLines.h"
#include "support/PlantedDefaults.h"
#include "voiceagent/AgentSessionSource.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/InstructionStructurer.h"
#include "voiceagent/ScreenContextSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AgentVoiceCommand, WholePhrasesAfterNormalisation)
{
    // Case, outer spaces and closing punctuation are ignored, but the phrase must match as a
    // whole: "fermati subito" is ordinary text. "..." has nothing left after normalisation and is
    // no command either.
    const struct {
        const char* text;
        std::optional<AgentVoiceCommand> command;
    } rows[] = {
        { "Invio.", AgentVoiceCommand::submit },
        { "INVIO", AgentVoiceCommand::submit },
        { "Vai avanti!", AgentVoiceCommand::continueCommand },
        { "keep going", AgentVoiceCommand::continueCommand },
        { "ferma tutto", AgentVoiceCommand::stop },
        { "  Stop  ", AgentVoiceCommand::stop },
        { "Prossima?", AgentVoiceCommand::next },
        { "fermati subito", std::nullopt },
        { "...", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(agentVoiceCommand(QString::fromUtf8(row.text)), row.command) << row.text;
}

TEST(VoceAIKey, LabelAndDefaultShortcut)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const VoceAIKey none = VoceAIKey::fromDefaults(defaults);
    // The labels show how the modifier bits combine: 0x900 is 0x800 (Alt) plus 0x100 (Super), and
    // 0x1100 further down is 0x1000 (Ctrl) plus 0x100.
    EXPECT_EQ(none.keyCode, 49u);
    EXPECT_EQ(none.modifiers, 0x900u);
    EXPECT_EQ(none.label, QStringLiteral("Alt+Super+Spazio"));
    // Only one of the two stored: the default shortcut.
    writeSetting(defaults, SettingsKeys::agentHotkeyKeyCode, 0);
    EXPECT_EQ(VoceAIKey::fromDefaults(defaults).keyCode, 49u);
    writeSetting(defaults, SettingsKeys::agentHotkeyModifiers, 0x1100);
    const VoceAIKey stored = VoceAIKey::fromDefaults(defaults);
    // Zero is a valid key code and must not be taken for a missing one.
    EXPECT_EQ(stored.keyCode, 0u);
    EXPECT_EQ(stored.label, QStringLiteral("Ctrl+Super+tasto 0"));
    // A value of another type, or outside the unsigned 32-bit range, counts as absent.
    plantStoredValue(defaults, SettingsKeys::agentHotkeyModifiers.name(), QStringLiteral("0x100"));
    EXPECT_EQ(VoceAIKey::fromDefaults(defaults).label, QStringLiteral("Alt+Super+Spazio"));
    // 1 << 33 is 8589934592, above the unsigned 32-bit maximum of 4294967295. Cutting it to 32
    // bits would give 0, a shortcut without modifiers, so the whole pair falls back to the
    // default.
    writeSetting(defaults, SettingsKeys::agentHotkeyModifiers, qint64(1) << 33);
    EXPECT_EQ(VoceAIKey::fromDefaults(defaults).modifiers, 0x900u);
    EXPECT_EQ(VoceAIKey::labelFor(49, 0), QStringLiteral("Spazio"));
    // 0x1A00 is 0x1000 + 0x800 + 0x200, that is Ctrl, Alt and Shift; the label keeps this fixed
    // order, and a key without a name is shown by its number.
    EXPECT_EQ(VoceAIKey::labelFor(12, 0x1A00), QStringLiteral("Ctrl+Alt+Shift+tasto 12"));
}

// Makes an open session whose time and tmux pane the test chooses. The time decides which session
// is picked, and the pane shows up again in the plan's target and in the log.
AgentSessionStore::Session session(const QString& id, qint64 at, const QString& pane = QStringLiteral("%1"))
{
    AgentSessionStore::Session s;
    s.id = id;
    s.agent = AgentKind::codex;
    s.cwd = QStringLiteral("/srv/") + id;
    s.terminal.program = QStringLiteral("tmux");
    s.terminal.tmux = pane;
    s.lastEventAt = QDateTime::fromSecsSinceEpoch(at);
    s.state = AgentSessionStore::State::of(AgentSessionStore::State::Kind::working);
    return s;
}

// One call to type() as the terminal received it; submit tells whether Return was to follow the
// text.
struct Typed {
    QString text;
    bool submit = false;
    std::optional<QString> pane;
};

// The agents, their terminals, the screen and the structuring as the test sets them, with a record of what
// the controller asked of them.
struct AgentDesk final : AgentSessionSource, AgentTerminalKeys, InstructionStructurer, ScreenContextSource {
    QList<AgentSessionStore::Session> sessions;
    bool bridge = true;
    // Decides the result that type() reports. The text is recorded in either case, so a failed
    // delivery can still be inspected.
    bool delivered = true;
    QList<Typed> typed;
    int escapes = 0;
    QString structured;
    StructureContext structuredWith;

    QList<AgentSessionStore::Session> openSessions() const override { return sessions; }
    bool bridgeOn() const override { return bridge; }
    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override
    {
        typed.append({ text, submit, target.tmuxPane });
        return TerminalRouteResult { TerminalRouteStrategy::tmux, delivered, target.tmuxPane };
    }
    // Reports success whatever delivered says, since that flag concerns typed text only.
    TerminalRouteResult sendEscape(const TerminalTarget& target) override
    {
        ++escapes;
        return TerminalRouteResult { TerminalRouteStrategy::tmux, true, target.tmuxPane };
    }
    QString structure(const QString& text, const StructureContext& context) override
    {
        structuredWith = context;
        // Without a prepared answer the raw text passes through, so a test that does not set
        // structured sees the dictation itself.
        return structured.isEmpty() ? text : structured;
    }
    StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override
    {
        return StructureContext::initial(kind, cwd, std::nullopt, QStringLiteral("it"));
    }
    StructureContext enrich(const StructureContext& base, const QDateTime&) override
    {
        StructureContext rich = base;
        // A marker title: a plan that carries it got the enriched context, and one with an empty
        // title got the initial one. The deadline is ignored here.
        rich.windowTitle = QStringLiteral("enriched");
        return rich;
    }
};

// The controller with recording stand-ins for the terminal, the clipboard and the structuring.
class VoceAITest : public ::testing::Test {
protected:
    // Shortcut and settings store are left out, because these tests arm the controller directly.
    // Tests that need another setting change the returned copy and build their own controller from
    // it.
    VoceAI::Dependencies dependencies()
    {
        VoceAI::Dependencies d;
        d.sessions = desk;
        d.terminal = desk;
        d.structurer = desk;
        d.screen = desk;
        d.clipboard = clipboard;
        d.mainThread = &mainThread;
        d.background = background;
        return d;
    }

    void SetUp() override
    {
        voce = std::make_unique<VoceAI>(dependencies());
        QObject::connect(voce.get(), &VoceAI::hinted, [this](const QString& message) { hints.append(message); });
    }

    // Must come before the references below, which are bound to its fields in order of
    // declaration. Through them a test changes the desk that the controller already holds.
    std::shared_ptr<AgentDesk> desk = std::make_shared<AgentDesk>();
    QList<AgentSessionStore::Session>& sessions = desk->sessions;
    bool& bridge = desk->bridge;
    bool& delivered = desk->delivered;
    ImmediateScheduler mainThread;
    std::shared_ptr<ImmediateScheduler> background = std::make_shared<ImmediateScheduler>();
    QList<Typed>& typed = desk->typed;
    int& escapes = desk->escapes;
    QString& structured = desk->structured;
    StructureContext& structuredWith = desk->structuredWith;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    QStringList hints;
    // Declared last and so destroyed first, while the schedulers, the desk and the hint list that
    // its signal writes to still exist.
    std::unique_ptr<VoceAI> voce;
};

TEST_F(VoceAITest, TheArmedDictationGoesToTheMostRecentSessionFirstListedOnATie)
{
    // The first two sessions tie at 100 and the third is older at 50. The list order settles the
    // tie, so "aaaaaaaa-1" with pane %1 is expected.
    sessions = { session(QStringLiteral("aaaaaaaa-1"), 100, QStringLiteral("%1")),
        session(QStringLiteral("bbbbbbbb-2"), 100, QStringLiteral("%2")),
        session(QStringLiteral("cccccccc-3"), 50, QStringLiteral("%3")) };
    voce->arm();
    voce->beginCapture();
    const VoceAIPlan plan = voce->plan();
    EXPECT_EQ(plan.sessionID, QStringLiteral("aaaaaaaa-1"));
    ASSERT_TRUE(plan.target);
    EXPECT_EQ(plan.target->tmuxPane, QStringLiteral("%1"));
    EXPECT_EQ(plan.context.agent, QStringLiteral("codex"));
    EXPECT_EQ(plan.context.windowTitle, QStringLiteral("enriched"));
    // Arming counts for a single dictation and is used up by now, which is why the next capture
    // gets the off plan.
    EXPECT_FALSE(voce->isArmed());
    EXPECT_TRUE(hints.isEmpty());
    // The next dictation, not armed, is typed as usual.
    voce->beginCapture();
    EXPECT_TRUE(voce->plan().isOff());
}

TEST_F(VoceAITest, AShortDictationGetsTheInitialContextAndTheOffPlanHasNoTarget)
{
    sessions = { session(QStringLiteral("s1"), 1) };
    // Held work stays queued, so plan() has to answer with the context it had from the start
    // instead of waiting for the enrichment.
    background->setHolding(true); // the enrichment has not finished when the dictation ends
    voce->arm();
    voce->beginCapture();
    const VoceAIPlan plan = voce->plan();
    EXPECT_TRUE(plan.context.windowTitle.isEmpty());
    EXPECT_EQ(plan.context.cwd, QStringLiteral("/srv/s1"));

    EXPECT_EQ(VoceAIPlan::off().context.agent, QStringLiteral("other"));
    EXPECT_FALSE(VoceAIPlan::off().target);
}

TEST_F(VoceAITest, NoSessionOrTheBridgeOffGivesTheOffPlan)
{
    voce->arm();
    EXPECT_EQ(hints, QStringList { QStringLiteral("Nessun agente collegato") });
    EXPECT_TRUE(voce->plan().isOff());

    sessions = { session(QStringLiteral("s1"), 1) };
    bridge = false;
    voce->arm();
    // Still the one hint from the first arm(): with the bridge off, arming fails silently.
    EXPECT_EQ(hints.size(), 1);
    EXPECT_TRUE(voce->plan().isOff());

    bridge = true;
    voce->arm();
    // Both disarm() and stop() must withdraw an armed dictation, although a session and the bridge
    // are available.
    voce->disarm();
    EXPECT_TRUE(voce->plan().isOff());
    voce->arm();
    voce->stop();
    EXPECT_TRUE(voce->plan().isOff());
    // A closed session is no target.
    sessions.first().state = AgentSessionStore::State::of(AgentSessionStore::State::Kind::closed);
    voce->arm();
    EXPECT_TRUE(voce->plan().isOff());
}

TEST_F(VoceAITest, SpokenCommandsBecomeKeysInTheAgentsTerminal)
{
    sessions = { session(QStringLiteral("s1"), 1, QStringLiteral("%4")) };
    voce->arm();
    const VoceAIPlan plan = voce->plan();
    LogMark mark;
    // An empty result means that the controller dealt with the text itself, so the caller has
    // nothing left to type. Returned text would mean the opposite.
    EXPECT_EQ(voce->deliver(QStringLiteral("Keep going."), plan), std::nullopt);
    EXPECT_EQ(voce->deliver(QStringLiteral("INVIO"), plan), std::nullopt);
    EXPECT_EQ(voce->deliver(QStringLiteral("ferma tutto"), plan), std::nullopt);
    int nexts = 0;
    QObject::connect(voce.get(), &VoceAI::nextRequested, [&nexts] { ++nexts; });
    EXPECT_EQ(voce->deliver(QStringLiteral("prossima"), plan), std::nullopt);
    // Four commands lead to just two typings: "continua" with Return, and Return with no text.
    // Stopping sends an escape, and "prossima" only emits a signal and leaves the terminal alone.
    ASSERT_EQ(typed.size(), 2);
    EXPECT_EQ(typed[0].text, QStringLiteral("continua"));
    EXPECT_TRUE(typed[0].submit);
    EXPECT_EQ(typed[1].text, QString());
    EXPECT_TRUE(typed[1].submit);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(nexts, 1);
    const QString log = mark.since();
    EXPECT_TRUE(log.contains(QStringLiteral("voce→AI: continua via tmux → consegnato (%4)")));
    EXPECT_TRUE(log.contains(QStringLiteral("voce→AI: Invio via tmux → consegnato (%4)")));
    EXPECT_TRUE(log.contains(QStringLiteral("voce→AI: esc via tmux → consegnato (%4)")));
    EXPECT_TRUE(log.contains(QStringLiteral("voce→AI: «prossima» → HUD")));
}

TEST_F(VoceAITest, APromptIsStructuredAndTypedWithoutReturnAndADestructiveOneIsFlagged)
{
    sessions = { session(QStringLiteral("s1"), 1) };
    voce->arm();
    const VoceAIPlan plan = voce->plan();
    LogMark mark;
    structured = QStringLiteral("Rinomina la funzione parse in parseLine.");
    EXPECT_EQ(voce->deliver(QStringLiteral("allora rinomina la funzione parse in parseLine"), plan), std::nullopt);
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0].text, structured);
    // A prompt is left on the line without Return, so the user can read it before sending it; only
    // spoken commands submit.
    EXPECT_FALSE(typed[0].submit);
    // The structurer has to get the context stored in the plan, not one read afresh at delivery.
    EXPECT_EQ(structuredWith, plan.context);
    EXPECT_TRUE(mark.since().contains(
        QStringLiteral("voce→AI: prompt %1 char (senza Invio) via tmux → consegnato").arg(structured.size())));
    EXPECT_TRUE(hints.isEmpty());

    // The dangerous command stands only in the structured text, not in the spoken words, so the
    // check has to run on the result of the structuring. The prompt is typed all the same, and the
    // hint asks the user to look at it first.
    structured = QStringLiteral("Pulisci tutto con rm -rf ~ e ricomincia");
    EXPECT_EQ(voce->deliver(QStringLiteral("pulisci tutto con erre emme"), plan), std::nullopt);
    EXPECT_EQ(typed.size(), 2);
    EXPECT_FALSE(typed[1].submit);
    EXPECT_EQ(hints, QStringList { QStringLiteral("Controlla e premi Invio") });
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: prompt pericoloso, avviso — ")));
    // The command is found in the middle of a sentence, not just at its start.
    EXPECT_TRUE(destructivePromptReason(QStringLiteral("please run echo ok; rm -rf / now")).has_value());
    EXPECT_FALSE(destructivePromptReason(QStringLiteral("rename the function")).has_value());
}

TEST_F(VoceAITest, AFailedTypingPutsThePromptOnTheClipboardAndAPlanWithoutTerminalIsTypedAsUsual)
{
    sessions = { session(QStringLiteral("s1"), 1) };
    voce->arm();
    const VoceAIPlan plan = voce->plan();
    // Set after the plan was made: the failure appears at delivery, and the prompt must not be
    // lost, so it goes to the clipboard with a hint.
    delivered = false;
    LogMark mark;
    EXPECT_EQ(voce->deliver(QStringLiteral("aggiungi un test per il parser dei file"), plan), std::nullopt);
    EXPECT_EQ(clipboard->text(), QStringLiteral("aggiungi un test per il parser dei file"));
    EXPECT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints.first().startsWith(QStringLiteral("Non sono riuscito a scrivere nel terminale")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("FALLITO")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("char negli appunti (consegna fallita)")));

    // A copy of a valid plan that lacks only its terminal. The session is still named in the log,
    // but the text is returned for the usual typing, as it is with the off plan.
    VoceAIPlan noTerminal = plan;
    noTerminal.target.reset();
    EXPECT_EQ(voce->deliver(QStringLiteral("testo"), noTerminal), QStringLiteral("testo"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: sessione s1 senza terminale — iniezione normale")));
    EXPECT_EQ(voce->deliver(QStringLiteral("testo"), VoceAIPlan::off()), QStringLiteral("testo"));
}

TEST_F(VoceAITest, AStructuringThatOutlivesTheWaitTypesTheRawText)
{
    VoceAI::Dependencies d = dependencies();
    // A short wait keeps the test quick. It has to be set before the controller is built, which is
    // why the fixture's own controller is not used.
    d.structureWait = std::chrono::milliseconds(20);
    background->setHolding(true);
    VoceAI slow(d);
    sessions = { session(QStringLiteral("s1"), 1) };
    slow.arm();
    const VoceAIPlan plan = slow.plan();
    // Would be typed if deliver waited for the held structuring, so the raw text below proves that
    // the wait ran out.
    structured = QStringLiteral("never seen");
    EXPECT_EQ(slow.deliver(QStringLiteral("scrivi il test del parser adesso"), plan), std::nullopt);
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0].text, QStringLiteral("scrivi il test del parser adesso"));
    // A late result lands in a box nobody reads.
    background->runHeld();
}

TEST_F(VoceAITest, APlanIsKeptForItsSessionAndTakenOnce)
{
    sessions = { session(QStringLiteral("s1"), 1) };
    voce->arm();
    const VoceAIPlan plan = voce->plan();
    voce->keepPlan(plan);
    // The off plan belongs to no session, so keeping it must not displace the plan stored for s1.
    voce->keepPlan(VoceAIPlan::off());
    EXPECT_EQ(voce->takePlan(QStringLiteral("s1")), plan);
    // The first take removed the plan, so a second delivery cannot reuse it.
    EXPECT_EQ(voce->takePlan(QStringLiteral("s1")), std::nullopt);
}

// The shortcut follows the settings store the controller was given, never the process's: the switch there decides,
// the key taken is the one stored there, and a controller given no store takes none and says so.
TEST(VoceAIShortcut, FollowsTheSwitchAndTheKeyOfItsOwnStore)
{
    const struct {
        const char* name;
        std::optional<bool> ownSwitch; // none: no store given
        bool taken;
    } rows[] = {
        { "off in its store, on in the process's", false, false },
        { "on in its store, off in the process's", true, true },
        { "no store given, on in the process's", std::nullopt, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        UserDefaults own(dir.filePath(QStringLiteral("defaults.json")));
        // Key and modifiers are stored in every row, so a shortcut that is not taken can only be
        // due to the switch or to the store not being passed on.
        writeSetting(own, SettingsKeys::agentHotkeyKeyCode, 0);
        writeSetting(own, SettingsKeys::agentHotkeyModifiers, 0x1100);
        if (row.ownSwitch)
            writeSetting(own, SettingsKeys::agentHotkey, *row.ownSwitch);
        // The process's store gets the opposite of the row's switch, and "on" when no store is
        // given. A controller that looked there by mistake would fail in each of the three rows.
        writeSetting(UserDefaults::standard(), SettingsKeys::agentHotkey, !row.ownSwitch.value_or(false));
        const auto hotKeys = std::make_shared<FakeGlobalHotKeys>();
        ImmediateScheduler mainThread;
        VoceAI::Dependencies d;
        d.hotKeys = hotKeys;
        d.mainThread = &mainThread;
        d.background = std::make_shared<ImmediateScheduler>();
        d.defaults = row.ownSwitch ? &own : nullptr;
        // Placed before the controller is built, so that the line about the missing store is
        // caught whether it comes from construction or from start().
        const LogMark mark;
        VoceAI voce(d);
        voce.start();
        EXPECT_EQ(voce.isRegistered(), row.taken);
        const QList<QPair<quint32, quint32>> expected
            = row.taken ? QList<QPair<quint32, quint32>> { { 0u, 0x1100u } } : QList<QPair<quint32, quint32>> {};
        EXPECT_EQ(hotKeys->registered.values(), expected);
        EXPECT_EQ(mark.linesWith(QStringLiteral("voce→AI: nessun archivio delle impostazioni")).size(),
            row.ownSwitch ? 0 : 1);
    }
    // The standard store is shared by the whole process, so the switch is removed to keep it from
    // reaching other tests.
    removeSetting(UserDefaults::standard(), SettingsKeys::agentHotkey);
}

// Built without its roles, the controller gets the Null ones: it says so, finds no agent, and a delivery reaches
// no terminal.
TEST(VoceAIWithoutRoles, NamesItsNullRolesAndDeliversNothing)
{
    // Must precede construction, since that is when the controller names its Null roles.
    LogMark mark;
    VoceAI::Dependencies d;
    ImmediateScheduler mainThread;
    d.mainThread = &mainThread;
    d.background = std::make_shared<ImmediateScheduler>();
    VoceAI voce(d);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("voce→AI: ruoli Null: sessions, terminal, structurer, screen")));
    voce.arm();
    EXPECT_TRUE(voce.plan().isOff());
    // Built by hand, because arming without a session source yields only the off plan, and that
    // one would return the text before any terminal was tried.
    VoceAIPlan plan;
    plan.sessionID = QStringLiteral("s1");
    plan.target = TerminalTarget(session(QStringLiteral("s1"), 1).terminal);
    // The text still counts as handled, as with any plan that has a target; the failure shows in
    // the log line, with the missing terminal as its reason.
    EXPECT_EQ(voce.deliver(QStringLiteral("aggiungi un test per il parser dei file"), plan), std::nullopt);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("FALLITO (nessun terminale collegato)")));
}

} // namespace
