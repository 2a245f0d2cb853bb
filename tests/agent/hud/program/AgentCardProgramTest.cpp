// The real program under Xvfb and openbox, signed in to the project's backend with agent mode on: the
// hook script it installs, run under dash with a permission request, blocks until the agent card on
// screen is answered, by a pointer click or by a dictation through the stand-in speech server, then
// prints the reply for the agent.
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentModeActivation.h"
#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentHUDView.h"
#include "account/AuthTokenStore.h"
#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/HttpClient.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UserDefaults.h"
#include "support/AccessibilityBus.h"
#include "support/AtSpiFocusReader.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TmuxFixture.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QByteArray allowed
    = "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"allow\"}}}\n";
const QByteArray denied
    = "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"deny\"}}}\n";
const QString sessionID = QStringLiteral("e2e-sessione");

// The hook's request for a shell command. "npm run build" is one the command rules judge harmless
// (a destructive one has no allow button to click).
QByteArray permissionPayload(const QByteArray& command = "npm run build")
{
    return QByteArray(R"({"hook_event_name":"PermissionRequest","session_id":")") + sessionID.toUtf8()
        + R"(","transcript_path":"/tmp/t.jsonl","cwd":"/work/progetto","permission_mode":"default",)"
        + R"("tool_name":"Bash","tool_input":{"command":")" + command + R"(","description":"Compila"}})";
}

struct Geometry {
    QString window;
    QRect rect;
};

// The program's visible window that passes the test, by the X server's word.
std::optional<Geometry> windowWhere(
    const XvfbSession& session, qint64 pid, const std::function<bool(const QRect&)>& test)
{
    const CommandResult found = session.xdotoolResult(
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid) });
    for (const QString& line : QString::fromUtf8(found.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
        const QString window = line.trimmed();
        const CommandResult shell
            = session.xdotoolResult({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
        QHash<QString, int> values;
        for (const QString& entry : QString::fromUtf8(shell.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(u'=');
            if (parts.size() == 2)
                values.insert(parts.at(0), parts.at(1).toInt());
        }
        const QRect rect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
        if (test(rect))
            return Geometry { window, rect };
    }
    return std::nullopt;
}

// The program's visible window of that size (the card's panel).
std::optional<Geometry> windowOfSize(const XvfbSession& session, qint64 pid, const QSize& size)
{
    return windowWhere(session, pid, [size](const QRect& rect) {
        return std::abs(rect.width() - size.width()) <= 1 && std::abs(rect.height() - size.height()) <= 1;
    });
}

// Agent mode on with the hooks registered and the agent's session already connected.
void prepareHome(const AgentModeActivation::Locations& locations)
{
    UserDefaults& defaults = UserDefaults::standard();
    writeSetting(defaults, SettingsKeys::agentSounds, false);
    writeSetting(defaults, SettingsKeys::agentConnectedSessions, QStringList { sessionID });
    QDir().mkpath(QFileInfo(locations.claudeSettings()).absolutePath());
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(locations.claudeSettings(), locations.hookScript(), true));
}

// The hook script run under dash, as the agent runs it, with the request on its standard input.
void startHook(QProcess& hook, const QString& script, const QByteArray& payload)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUENVALE_AGENT_SOCK"));
    environment.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%4"));
    hook.setProcessEnvironment(environment);
    hook.start(QStringLiteral("dash"), { script });
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(payload);
    hook.closeWriteChannel();
}

// The card for the hook's "npm run build" on screen, laid out here from the state the program logged (card), and
// opened by the pointer on it (window).
void openCard(const XvfbSession& session, const LogMark& mark, qint64 pid, QProcess& hook, AgentHUDView& card,
    std::optional<Geometry>& window)
{
    // The card as the program lays it out, from the state it logged.
    static const QRegularExpression stateLine(QStringLiteral("AGENT hud: stato → permesso (.*) Bash\\n"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(waitFor([&] {
        match = stateLine.match(mark.since());
        return match.hasMatch();
    })) << mark.since().toStdString();
    EXPECT_EQ(hook.state(), QProcess::Running) << "the script waits for the card";
    const AgentHUDRender render
        = renderHUD(AgentHUDState::waitingPermission(sessionID, QStringLiteral("r"), match.captured(1),
                        QStringLiteral("Bash"), QStringLiteral("npm run build"), false, std::nullopt),
            false);
    ASSERT_TRUE(std::any_of(render.buttons.cbegin(), render.buttons.cend(),
        [](const AgentHUDRender::Button& b) { return b.id == QLatin1String("allow"); }));
    static const QRegularExpression openLine(
        QStringLiteral("HUD agente apertura: card=\\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
    QRegularExpressionMatch opened;
    ASSERT_TRUE(waitFor([&] {
        opened = openLine.match(mark.since());
        return opened.hasMatch();
    })) << mark.since().toStdString();
    const QSize openSize(opened.captured(3).toInt(), opened.captured(4).toInt());
    card.setRender(render);
    card.setWidthCap(1024);
    ASSERT_EQ(card.fittingSize().toSize(), openSize) << "the card on screen is not the one laid out here";
    ASSERT_TRUE(waitFor([&] { return (window = windowOfSize(session, pid, openSize)).has_value(); }));

    // The pointer on the card opens its answers.
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QString::number(window->rect.center().x()),
        QString::number(window->rect.center().y()) }));
    card.setExpanded(true);
    card.setAnswersAlpha(1);
    const QSize expanded = card.fittingSize().toSize();
    ASSERT_TRUE(waitFor([&] { return (window = windowOfSize(session, pid, expanded)).has_value(); }))
        << "no answers under the pointer: " << mark.since().toStdString();
    card.resize(expanded);
    card.setLayoutWidth(expanded.width());
}

// The card opened by the pointer and its allow row clicked until the hook ends.
void clickAllow(const XvfbSession& session, const LogMark& mark, qint64 pid, QProcess& hook)
{
    AgentHUDView card(UserDefaults::standard(), AgentHUDView::Style::glass);
    std::optional<Geometry> window;
    ASSERT_NO_FATAL_FAILURE(openCard(session, mark, pid, hook, card, window));
    QRectF allow;
    for (const auto& area : card.hitAreas())
        if (area.id == QLatin1String("allow"))
            allow = area.rect;
    ASSERT_FALSE(allow.isEmpty());
    // The first click on a row highlights it, the second answers.
    const QPoint target = window->rect.topLeft() + allow.center().toPoint();
    // A click while the card still grows may land beside the row: one more is allowed.
    for (int click = 0; click < 3 && hook.state() != QProcess::NotRunning; ++click) {
        ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QString::number(target.x()),
            QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1") }));
        (void)waitFor([&] { return hook.state() == QProcess::NotRunning; }, 1500);
    }
    ASSERT_TRUE(waitFor([&] { return hook.state() == QProcess::NotRunning; })) << mark.since().toStdString();
}

// A display, the backend with a signed-in returning user, and the program started on them with its agent
// card on and the hook script installed.
struct AgentDesktop {
    // heard: what the stand-in speech server hears from the microphone of a private sound server; none: no
    // sound server.
    explicit AgentDesktop(const std::optional<QString>& heard = std::nullopt)
        : user({ .email = QStringLiteral("agente@example.com"),
              .sound = heard.has_value(),
              .speechReply = heard ? std::optional(SignedInDesktop::speechSaying(*heard)) : std::nullopt,
              .programs = heard ? QStringList { QStringLiteral("dash"), QStringLiteral("ffmpeg") }
                                : QStringList { QStringLiteral("dash") } })
    {
    }
    SignedInDesktop user;
    AgentModeActivation::Locations locations = AgentModeActivation::defaultLocations();
    bool notch = false; // the notch as home, on a screen described with one
    QString accessibilityBus; // the session bus a screen reader listens on; none: no session bus

    [[nodiscard]] const XvfbSession& session() const { return user.session(); }
    [[nodiscard]] qint64 pid() { return user.program().process.processId(); }
};

void startAgentDesktop(AgentDesktop& desktop)
{
    ASSERT_TRUE(desktop.user.start()) << desktop.user.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(prepareHome(desktop.locations));
    QProcessEnvironment env = desktop.user.environment();
    if (desktop.notch) {
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
        env.insert(QStringLiteral("QUENVALE_NOTCH_SCREEN"), QStringLiteral("1"));
    }
    if (!desktop.accessibilityBus.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.accessibilityBus);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    ASSERT_TRUE(desktop.user.launch(env, QStringLiteral("AGENT hud: acceso"))) << desktop.user.error().toStdString();
    ASSERT_TRUE(QFileInfo(desktop.locations.hookScript()).isFile());
}

TEST(AgentCardProgram, HookScriptWaitsForTheCardAndAClickAllows)
{
    const LogMark mark;
    AgentDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));

    QProcess hook;
    ASSERT_NO_FATAL_FAILURE(startHook(hook, desktop.locations.hookScript(), permissionPayload()));
    ASSERT_NO_FATAL_FAILURE(clickAllow(desktop.session(), mark, desktop.pid(), hook));
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_EQ(hook.readAllStandardOutput(), allowed);
}

// The card under the pointer answers the arrows, and so does the card taken by its shortcut without the pointer; a
// screen reader hears each answer they reach, by its role and title. The pointer comes on the card as soon as it
// has its size, often while it still settles: the shortcut must be the card's all the same.
TEST(AgentCardProgram, ArrowsOnTheOpenCardAreHeardByAScreenReader)
{
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qunsetenv("AT_SPI_BUS_ADDRESS");
    const LogMark mark;
    AgentDesktop desktop;
    desktop.accessibilityBus = bus.address();
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));
    const qint64 pid = desktop.pid();

    QProcess hook;
    ASSERT_NO_FATAL_FAILURE(startHook(hook, desktop.locations.hookScript(), permissionPayload()));
    AgentHUDView card(UserDefaults::standard(), AgentHUDView::Style::glass);
    std::optional<Geometry> window;
    ASSERT_NO_FATAL_FAILURE(openCard(desktop.session(), mark, pid, hook, card, window));
    const QList<AgentHUDRender::Button> buttons = card.render().buttons;
    ASSERT_GE(buttons.size(), 2);

    HeardFocusEvents events(pid);
    ASSERT_TRUE(events.isListening());
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(buttons[i].title.toStdString());
        ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
        const auto heard = events.next([](const HeardFocus& s) { return s.role == QStringLiteral("push button"); });
        ASSERT_TRUE(heard) << "no answer heard\n" << events.transcript().toStdString();
        EXPECT_EQ(heard->name, buttons[i].title);
    }
    // Back up to the first answer, heard again.
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("key"), QStringLiteral("Up") }));
    const auto back = events.next([](const HeardFocus& s) { return s.role == QStringLiteral("push button"); });
    ASSERT_TRUE(back) << events.transcript().toStdString();
    EXPECT_EQ(back->name, buttons[0].title);

    // Without the pointer: the card's own shortcut opens its answers for the keys, the arrows walk them and Return
    // answers, while the card never takes the focus.
    const QSize expanded = window->rect.size();
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0") }));
    card.setExpanded(false);
    const QSize collapsed = card.fittingSize().toSize();
    ASSERT_TRUE(waitFor([&] { return windowOfSize(desktop.session(), pid, collapsed).has_value(); }))
        << "the answers stay open without the pointer: " << mark.since().toStdString();
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+Return") }));
    ASSERT_TRUE(waitFor([&] { return (window = windowOfSize(desktop.session(), pid, expanded)).has_value(); }))
        << "the shortcut did not open the answers: " << mark.since().toStdString();
    for (const qsizetype i : { 1, 0 }) {
        SCOPED_TRACE(buttons[i].title.toStdString());
        ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("key"), QString::fromLatin1(i == 1 ? "Down" : "Up") }));
        const auto heard = events.next([](const HeardFocus& s) { return s.role == QStringLiteral("push button"); });
        ASSERT_TRUE(heard) << "no answer heard\n" << events.transcript().toStdString();
        EXPECT_EQ(heard->name, buttons[i].title);
    }
    const CommandResult active = desktop.session().xdotoolResult({ QStringLiteral("getactivewindow") });
    EXPECT_NE(QString::fromUtf8(active.standardOutput).trimmed(), window->window) << "the card took the focus";
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(waitFor([&] { return hook.state() == QProcess::NotRunning; })) << mark.since().toStdString();
    EXPECT_EQ(hook.readAllStandardOutput(), allowed);
}

// Fifty requests at once from one session: the card shows the newest, and every one it replaced gets
// the empty reply at once (the agent's own prompt takes over), so none waits out the whole time; the
// newest gets the card's answer.
TEST(AgentCardProgram, ConcurrentRequestsOfOneSessionEndAndOnlyTheNewestIsAnswered)
{
    const LogMark mark;
    AgentDesktop desktop;
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));

    constexpr int count = 50;
    std::vector<std::unique_ptr<QProcess>> hooks;
    for (int i = 0; i < count; ++i) {
        hooks.push_back(std::make_unique<QProcess>());
        ASSERT_NO_FATAL_FAILURE(startHook(*hooks.back(), desktop.locations.hookScript(), permissionPayload()));
    }
    const auto running = [&] {
        std::vector<QProcess*> left;
        for (const auto& hook : hooks)
            if (hook->state() != QProcess::NotRunning)
                left.push_back(hook.get());
        return left;
    };
    ASSERT_TRUE(waitFor([&] { return running().size() == 1; }))
        << running().size() - 1 << " replaced requests still wait: " << mark.since().toStdString();
    QProcess* const newest = running().front();
    ASSERT_NO_FATAL_FAILURE(clickAllow(desktop.session(), mark, desktop.pid(), *newest));
    EXPECT_EQ(newest->exitCode(), 0);
    EXPECT_EQ(newest->readAllStandardOutput(), allowed);
    for (const auto& hook : hooks) {
        if (hook.get() == newest)
            continue;
        EXPECT_EQ(hook->exitCode(), 0);
        EXPECT_EQ(hook->readAllStandardOutput(), QByteArray()) << "a replaced request got an answer";
    }
}

// The shortcut held while the tone plays into the microphone, as a speaker holds it.
void dictate(const XvfbSession& session, const PulseServer& pulse, const QString& tone, const LogMark& mark)
{
    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    EXPECT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("PTT start")); }))
        << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
}

// A destructive request, wrapped in a shell, holds the script until the user answers; a click cannot
// allow it, and a dictated "no", heard by the stand-in speech server while the card waits, declines it.
TEST(AgentCardProgram, DestructiveRequestWaitsAndADictatedNoDeclines)
{
    const LogMark mark;
    AgentDesktop desktop(QStringLiteral("no"));
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));
    PulseServer& pulse = desktop.user.pulse();
    const QString tone = testHome() + QStringLiteral("/agent-no.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));

    QProcess hook;
    // Wrapped in a shell, as agents often send it: still judged by what it runs.
    ASSERT_NO_FATAL_FAILURE(startHook(hook, desktop.locations.hookScript(), permissionPayload("bash -lc 'rm -rf ~'")));
    ASSERT_TRUE(waitFor([&] {
        return mark.since().contains(QStringLiteral(" Bash DISTRUTTIVO\n"))
            && mark.since().contains(QStringLiteral("HUD agente apertura"));
    })) << mark.since().toStdString();
    pump(1000);
    EXPECT_EQ(hook.state(), QProcess::Running) << "the script waits for the card";

    ASSERT_NO_FATAL_FAILURE(dictate(desktop.session(), pulse, tone, mark));
    ASSERT_TRUE(waitFor([&] { return hook.state() == QProcess::NotRunning; })) << mark.since().toStdString();
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_EQ(hook.readAllStandardOutput(), denied);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("→ deny"))) << mark.since().toStdString();
}

// A question of a fake agent in a real tmux pane, asked through the hook script: a dictated option is
// only highlighted in the agent's menu (the words match loosely), never confirmed for the user; the
// user's Return in the terminal then chooses that option.
TEST(AgentCardProgram, SpokenOptionIsHighlightedNotChosen)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    const LogMark mark;
    TmuxFixture tmux;
    const QString keys = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane(
        { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), QStringLiteral("question"),
            QStringLiteral("--options"), QStringLiteral("Red|Blue"), QStringLiteral("--log"), keys });
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(keys, { kReady }));
    AgentDesktop desktop(QStringLiteral("il Blue, grazie"));
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));
    PulseServer& pulse = desktop.user.pulse();
    const QString tone = testHome() + QStringLiteral("/agent-blue.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));

    // The agent's hook, run as from inside the pane: the agent it names is the pane's.
    const std::optional<qint32> agent = tmux.agentPID(*pane);
    ASSERT_TRUE(agent);
    QProcess hook;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUENVALE_AGENT_SOCK"));
    environment.insert(QStringLiteral("QVPID"), QString::number(*agent));
    environment.insert(QStringLiteral("TMUX_PANE"), *pane);
    environment.insert(QStringLiteral("TMUX"), tmux.socket() + QStringLiteral(",1,0"));
    hook.setProcessEnvironment(environment);
    hook.start(QStringLiteral("dash"), { desktop.locations.hookScript() });
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(QByteArray(R"({"hook_event_name":"PreToolUse","session_id":")") + sessionID.toUtf8()
        + R"(","cwd":"/work/progetto","tool_name":"AskUserQuestion","tool_input":{"questions":[)"
        + R"({"question":"Che colore?","header":"Colore","options":["Red","Blue"]}]}})");
    hook.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("HUD agente apertura")); }))
        << mark.since().toStdString();
    pump(1000);

    ASSERT_NO_FATAL_FAILURE(dictate(desktop.session(), pulse, tone, mark));
    // The menu is walked to the option: the keys end once the typing is reported (or the agent took
    // an option).
    ASSERT_TRUE(waitFor([&] {
        return mark.since().contains(QStringLiteral("AGENT terminale: risposta a voce domanda claude → "))
            || tmux.capture(*pane).contains(QStringLiteral("CHOSEN"));
    })) << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("→ opzione evidenziata (tmux)"))) << mark.since().toStdString();
    EXPECT_TRUE(tmux.capture(*pane).contains(QStringLiteral("\u276F 2. Blue"))) << tmux.capture(*pane).toStdString();
    EXPECT_FALSE(TmuxFixture::agentKeys(keys).contains(QStringLiteral("Enter"))) << "the user confirms it";
    EXPECT_FALSE(tmux.capture(*pane).contains(QStringLiteral("CHOSEN"))) << tmux.capture(*pane).toStdString();

    ASSERT_TRUE(tmux.tmux({ QStringLiteral("send-keys"), QStringLiteral("-t"), *pane, QStringLiteral("Enter") }));
    EXPECT_TRUE(tmux.waitForText(*pane, QStringLiteral("CHOSEN 2 Blue")))
        << TmuxFixture::agentKeys(keys).join(u' ').toStdString() << mark.since().toStdString();
}

// With the notch as home (a notch described on the display's screen), a request shows as an alert in
// the notch wings; pointing at them opens the card hanging from the notch, leaving it folds it back
// into the alert; left alone the alert rests as the dot beside the notch, and pointing at the notch
// opens the card again.
TEST(AgentCardProgram, NotchAlertOpensUnderTheNotchAndRestsAsTheDot)
{
    const LogMark mark;
    AgentDesktop desktop; // one 1024 × 768 screen: the notch is 185 × 32 at the top centre
    desktop.notch = true;
    ASSERT_NO_FATAL_FAILURE(startAgentDesktop(desktop));
    const XvfbSession& session = desktop.session();
    const AgentModeActivation::Locations& locations = desktop.locations;
    const qint64 pid = desktop.pid();
    const auto pointAt = [&session](int x, int y) {
        return session.xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y) });
    };
    ASSERT_TRUE(pointAt(10, 600));
    QProcess hook;
    ASSERT_NO_FATAL_FAILURE(startHook(hook, locations.hookScript(), permissionPayload()));
    ASSERT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("AGENT avviso: ai lati (permission)")); }))
        << mark.since().toStdString();
    EXPECT_FALSE(mark.since().contains(QStringLiteral("HUD agente apertura"))) << "the card waits for the pointer";
    // The wings on the display, then a few ticks of their pointer poll with the pointer away from them:
    // a pointer only opens the card once it has been seen outside the shown alert.
    const auto wingsShown = [&] {
        return windowWhere(session, pid, [](const QRect& rect) {
            return rect.y() == 0 && rect.width() > 185 && std::abs(rect.x() + rect.width() / 2.0 - 512) <= 1;
        }).has_value();
    };
    ASSERT_TRUE(waitFor(wingsShown));
    pump(500);

    // The pointer on the wings opens the card, hanging from the screen's top edge under the notch.
    const LogMark opened;
    ASSERT_TRUE(pointAt(512, 10));
    static const QRegularExpression openLine(
        QStringLiteral("HUD agente apertura: card=\\((-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
    QRegularExpressionMatch card;
    ASSERT_TRUE(waitFor([&] {
        card = openLine.match(opened.since());
        return card.hasMatch();
    })) << opened.since().toStdString();
    EXPECT_TRUE(opened.waitFor(QStringLiteral("AGENT avviso: mouse sopra → apro la card")));
    const QRect frame(
        card.captured(1).toInt(), card.captured(2).toInt(), card.captured(3).toInt(), card.captured(4).toInt());
    EXPECT_NEAR(frame.y() + frame.height(), 768, 1) << "y-up: the card's top is the screen's";
    EXPECT_NEAR(frame.x() + frame.width() / 2.0, 512, 1);
    // On the display: the card's window hangs from the top edge, centred under the notch (the pointer
    // on it may already have grown it).
    EXPECT_TRUE(waitFor([&] {
        return windowWhere(session, pid, [](const QRect& rect) {
            return rect.y() == 0 && rect.width() > 185 && std::abs(rect.x() + rect.width() / 2.0 - 512) <= 1;
        }).has_value();
    }));
    EXPECT_EQ(hook.state(), QProcess::Running);

    // Away from the card it folds back into the wings (281 pt wide around the notch, at the top edge),
    // which show its alert again at once when the fold ends; the alert rests as the dot after 5 s.
    const LogMark left;
    ASSERT_TRUE(pointAt(10, 600));
    ASSERT_TRUE(left.waitFor(QStringLiteral("AGENT avviso: card rientrata nelle ali (permission)")))
        << left.since().toStdString();
    EXPECT_TRUE(left.waitFor(QStringLiteral("NOTCH avviso agente: permission (dalla card)")));
    const QString folding = left.since();
    EXPECT_TRUE(
        folding.contains(QStringLiteral("AGENT avviso: mouse fuori dalla card → torno all'avviso (permission)")));
    EXPECT_TRUE(folding.contains(QStringLiteral("barra=(372,736 281x32)"))) << folding.toStdString();
    EXPECT_TRUE(folding.contains(QStringLiteral("NOTCH avviso agente: permission (dalla card)")));
    EXPECT_LT(folding.indexOf(QStringLiteral("barra=(372,736 281x32)")),
        folding.indexOf(QStringLiteral("NOTCH avviso agente: permission (dalla card)")))
        << "the wings show again only after the card has folded";
    EXPECT_TRUE(waitFor(wingsShown));
    ASSERT_TRUE(waitFor([&] { return left.since().contains(QStringLiteral("AGENT puntino: permission")); }))
        << left.since().toStdString();
    // The 6 pt dot 6 pt right of the notch (x 419.5…604.5), centred on it: its 14 pt window at (607, 9).
    std::optional<Geometry> dot;
    ASSERT_TRUE(waitFor([&] { return (dot = windowOfSize(session, pid, QSize(14, 14))).has_value(); }));
    EXPECT_EQ(dot->rect, QRect(607, 9, 14, 14));

    const LogMark reopened;
    ASSERT_TRUE(pointAt(512, 10));
    EXPECT_TRUE(waitFor([&] {
        return reopened.since().contains(QStringLiteral("AGENT puntino: mouse sulla notch → riapro la card"))
            && reopened.since().contains(QStringLiteral("AGENT puntino: via"));
    })) << reopened.since().toStdString();
    EXPECT_EQ(hook.state(), QProcess::Running) << "only the user's answer ends the wait";
    hook.kill();
    hook.waitForFinished(5000);
}

} // namespace
