/*
 * Runs TerminalRouter against real xterms on a private X display: the first has a sleeping process
 * under its shell that plays the agent, the second holds the focus. agentUnder finds that process
 * through /proc, and from its pid alone the router has to reach the right window, raise it and
 * type there. XdotoolTypingDesktop forwards to the program's own desktop except for text, which
 * goes to whatever window has the focus, so the file behind each xterm shows where the keys
 * landed. The X11 facilities must be installed before that desktop is built, because its
 * constructor fetches them.
 */
#include "agent/terminal/InjectorTerminalDesktop.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "core/Injector.h"
#include "platform/Accessibility.h"
#include "platform/DesktopApplications.h"
#include "platform/FrontmostApplication.h"
#include "platform/Log.h"
#include "platform/ProcessTable.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11DesktopApplications.h"
#include "support/AgentTerminalPrinters.h"
#include "support/TestEnvironment.h"
#include "XDesktop.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The sleeping process started inside the terminal's shell: it stands for the agent.
std::optional<qint32> agentUnder(qint32 terminalPID)
{
    std::optional<qint32> agent;
    // The shell starts the process on its own time, so /proc is read again until it shows up; if
    // the deadline passes, agent stays empty and the caller's assertion fails.
    waitFor(
        [&] {
            const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                // Directories without a numeric name, such as "sys", become 0 and cannot match:
                // there is no /proc/0/cmdline to open.
                const qint32 pid = entry.toInt();
                // Only a grandchild of the xterm counts: xterm, then sh, then sleep. The later
                // "exec cat" replaces the shell but keeps its pid, so this chain holds before and
                // after it.
                const auto parent = ProcessTable::parentPID(pid);
                if (!parent || ProcessTable::parentPID(*parent) != terminalPID)
                    continue;
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                // A freshly forked child still shows the shell's command line until it executes
                // sleep, so one that fails this test can pass on a later round.
                if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith("sleep")) {
                    agent = pid;
                    return true;
                }
            }
            return false;
        },
        int(peerDeadline.count()));
    return agent;
}

// The program's desktop, except that text is typed by xdotool into the focused window, so the
// test shows where the router's keys land.
class XdotoolTypingDesktop final : public TerminalDesktop {
public:
    // Keeps only a reference to x, which must outlive this object.
    explicit XdotoolTypingDesktop(const XDesktop& x)
        : m_x(x)
        , m_inner(Facility<FrontmostApplication>::get(), DesktopApplicationsFacility::get(),
              std::make_shared<Injector>(Injector::Facilities { Facility<Accessibility>::get(),
                  Facility<FrontmostApplication>::get(), Facility<SyntheticTyper>::get(), nullptr }))
    {
    }
    bool isAvailable() const override { return m_inner.isAvailable(); }
    QString unavailableReason() const override { return m_inner.unavailableReason(); }
    std::optional<Application> frontmostApplication() override { return m_inner.frontmostApplication(); }
    std::optional<Application> runningApplication(qint32 pid) override { return m_inner.runningApplication(pid); }
    std::optional<Application> runningApplication(const QString& id) override { return m_inner.runningApplication(id); }
    bool activate(const Application& app, bool all) override { return m_inner.activate(app, all); }
    std::optional<QString> injectionBlock(const std::optional<QString>& expected) override
    {
        return m_inner.injectionBlock(expected);
    }
    // The expected application is ignored on purpose of the test: text typed before the right
    // window was raised ends up in the other xterm's file. An empty optional means success, a
    // string is the reason for failure.
    std::optional<QString> typeText(const QString& line, const std::optional<QString>&) override
    {
        if (!m_x.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), line }).succeeded())
            return QStringLiteral("xdotool type fallito");
        return std::nullopt;
    }
    // Keys such as the final Return do not use xdotool; they take the program's own path.
    std::optional<QString> postKeyStroke(Key key) override { return m_inner.postKeyStroke(key); }

private:
    const XDesktop& m_x;
    InjectorTerminalDesktop m_inner;
};

// A file that cannot be opened reads as empty, so polling callers simply try again.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FocusRoutingX11Test, RaisesTheAgentsTerminalVerifiesItAndTypesThere)
{
    for (const char* program : { "Xvfb", "openbox", "xterm", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
    XDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.error().toStdString();
    const QString agentOutput = testHome() + QStringLiteral("/agent.bin");
    const QString otherOutput = testHome() + QStringLiteral("/other.bin");
    // The trailing & lets the shell go on to "exec cat"; without it the output file would not
    // appear until sleep ended.
    ASSERT_FALSE(
        desktop.startTerminal(agentOutput, QStringLiteral("QvAgentTerm"), QStringLiteral("sleep 120 &")).isEmpty());
    // startTerminal activates the window it opens, so the focus is now away from the agent and the
    // router has real work to do. The distinct class keeps the window search from finding the
    // first xterm.
    const QString other = desktop.startTerminal(otherOutput, QStringLiteral("QvOther"));
    ASSERT_FALSE(other.isEmpty());
    const auto agent = agentUnder(desktop.terminalPID(0));
    ASSERT_TRUE(agent) << "the agent stand-in did not start";

    QString error;
    ScopedFacility<DesktopApplications> apps(makeX11DesktopApplications());
    auto frontmost = LinuxFacilities::makeX11FrontmostApplication(desktop.display(), &error);
    ASSERT_TRUE(frontmost) << error.toStdString();
    ScopedFacility<FrontmostApplication> front(frontmost);
    auto typer = LinuxFacilities::makeX11SyntheticTyper(desktop.display(), &error);
    ASSERT_TRUE(typer) << error.toStdString();
    ScopedFacility<SyntheticTyper> typing(typer);

    const std::shared_ptr<TerminalRouter> routerObject = TerminalRouter::make(
        std::make_shared<XdotoolTypingDesktop>(desktop), std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    TerminalTarget target;
    target.pid = *agent; // no TERM_PROGRAM, as in most Linux terminals

    // Bringing to the front: the xterm above the agent is found, raised and verified.
    EXPECT_EQ(
        router.hostApp(target), (TerminalRouter::HostApp { desktop.terminalPID(0), QStringLiteral("qvagentterm") }));
    EXPECT_EQ(
        router.focusTerminal(target), (TerminalRouteResult { TerminalRouteStrategy::activateApp, true, std::nullopt }));
    // Asks the window system itself instead of relying on the router's answer; with no frontmost
    // window the default identity is compared.
    EXPECT_EQ(Facility<FrontmostApplication>::get()->frontmost().value_or(ApplicationIdentity {}).pid,
        desktop.terminalPID(0));

    // Typing from another window: raised, typed, Return, and the focus goes back.
    ASSERT_TRUE(desktop.activate(other));
    EXPECT_EQ(router.typeText(QStringLiteral("hello\n  agent"), true, target),
        (TerminalRouteResult { TerminalRouteStrategy::frontmost, true, std::nullopt }));
    waitFor([&] { return contents(agentOutput).endsWith('\r'); });
    // The newline and the indent after it arrive as one space, so the only carriage return is the
    // one that submits the line.
    EXPECT_EQ(contents(agentOutput), QByteArray("hello agent\r"));
    EXPECT_TRUE(contents(otherOutput).isEmpty());
    // The focus can still be on its way back when typeText returns, hence the wait before the
    // check.
    waitFor([&] {
        return Facility<FrontmostApplication>::get()->frontmost().value_or(ApplicationIdentity {}).pid
            == desktop.terminalPID(1);
    });
    EXPECT_EQ(Facility<FrontmostApplication>::get()->frontmost().value_or(ApplicationIdentity {}).pid,
        desktop.terminalPID(1));
    // The log is flushed first so that the file read below holds the latest lines.
    if (HasFailure()) {
        qv::flushLog();
        ADD_FAILURE() << "log:\n" << contents(qv::logFilePath()).toStdString();
    }
}
