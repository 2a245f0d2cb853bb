/*
 * Drives the terminal router against live shells and reports whether the typed marker lines
 * arrived. runChecks needs an X11 session and a private folder; it runs the xterm case and then
 * the tmux case, both adding to one Counts, which verdict turns into the last line and the status.
 * The proof is a file written by the shell in the terminal, not just the router's own answer. The
 * end-to-end run is separate: it serves the bridge, types a text into the terminal of the first
 * session start from a worker thread, and ends the process when its time is up.
 */
#include "devmodes/RouterSelfTest.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/TerminalTarget.h"
#include "core/AppFolders.h"
#include "devmodes/ModeSupport.h"
#include "platform/Log.h"
#include "platform/PlatformLoader.h"
#include "platform/FileOpening.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <QThread>

#include <memory>
#include <mutex>

namespace RouterSelfTest {

namespace {

// The tally both cases add to; passed plus the number of failed names equals made.
struct Counts {
    int made = 0;
    int passed = 0;
    QStringList failed;
};

// The log line carries a prefix to find it by, while standard error gets the bare text.
void routerLog(const QString& text)
{
    qv::log(QStringLiteral("SELFTEST router ") + text);
    DevModes::printError(text);
}

// Records the outcome and goes on: a failed check stops nothing, so a caller whose next steps
// depend on it must test the condition itself. The detail is printed on failure only.
void routerCheck(Counts& counts, const QString& name, bool ok, const QString& detail)
{
    ++counts.made;
    if (ok) {
        ++counts.passed;
        routerLog(QStringLiteral("  ok   ") + name);
    } else {
        counts.failed.append(name);
        routerLog(QStringLiteral("  FAIL ") + name + QLatin1Char(' ') + detail);
    }
}

QString resultText(const TerminalRouteResult& result)
{
    return QStringLiteral("TerminalRouteResult(strategy: %1, delivered: %2, detail: %3)")
        .arg(rawValue(result.strategy), result.delivered ? QStringLiteral("true") : QStringLiteral("false"),
            result.detail.value_or(QStringLiteral("nil")));
}

// A file that cannot be opened reads as empty text, so the waits below can poll a path the shell
// has not created yet.
QString readText(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    return file ? QString::fromUtf8(file->readAll()) : QString();
}

// A terminal window on the display, running a shell command; its output is not kept.
std::unique_ptr<QProcess> openTerminalWindow(const QString& xterm, const QString& windowClass, const QString& command)
{
    // xterm takes what follows -e as the command to run, so its own options must come before it.
    // start() does not wait; a failed start shows later as the NotRunning state.
    auto process = std::make_unique<QProcess>();
    discardProcessOutput(*process, true, true);
    process->start(xterm,
        { QStringLiteral("-class"), windowClass, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            command });
    return process;
}

void closeTerminalWindow(const std::unique_ptr<QProcess>& process)
{
    // Accepts a null pointer, for a window that was never opened.
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after 2 seconds. The last wait has no limit, so the QProcess
    // is not destroyed with its child still running.
    process->terminate();
    if (!process->waitForFinished(2000)) {
        process->kill();
        process->waitForFinished(-1);
    }
}

// The process of the window in front, or nothing when the desktop names none.
std::optional<qint32> frontmostPID(const TerminalRouter& router)
{
    const auto front = router.desktop()->frontmostApplication();
    return front ? std::optional(front->pid) : std::nullopt;
}

// The terminal-window case: an xterm whose shell copies every line it reads into a file, covered by a second
// window that takes the focus, so the router has to find the agent's terminal, raise it and type there.
void terminalWindowCase(TerminalRouter& router, Counts& counts, const QString& folder)
{
    const QString capture = QDir(folder).filePath(QStringLiteral("qv-router-out.txt"));
    const QString ready = QDir(folder).filePath(QStringLiteral("qv-router-tty.txt"));
    // Starting without a capture file means that any text found there was written by this run's
    // shell.
    QFile::remove(capture);
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    std::unique_ptr<QProcess> window;
    std::optional<QString> tty;
    std::optional<qint32> shell;
    // Without xterm the window stays null and tty unset, so the case ends with one failed check.
    // In the shell command, $$ is the shell's own process and $(tty) its device; IFS= with read -r
    // copies each line with its blanks and backslashes intact.
    if (!xterm.isEmpty()) {
        // The shell says its process and tty first: then it reads.
        window = openTerminalWindow(xterm, QStringLiteral("QvRouterTerm"),
            QStringLiteral("echo \"$$ $(tty)\" > '%1'; while IFS= read -r l; do printf '%s\\n' \"$l\" >> '%2'; done")
                .arg(ready, capture));
        DevModes::waitUntil(
            [&] {
                // A ready file of "4321 /dev/pts/5" gives shell 4321 and that tty. An empty file
                // splits into one word and "4321 not a tty" into four, so neither is accepted and
                // the wait goes on.
                const QStringList words = readText(ready).trimmed().split(QLatin1Char(' '));
                if (words.size() == 2) {
                    shell = words[0].toInt();
                    tty = words[1];
                }
                // An xterm that has already ended will open no window: nothing more can come.
                return (tty && router.desktop()->runningApplication(qint32(window->processId())).has_value())
                    || window->state() == QProcess::NotRunning;
            },
            10);
    }
    // Tested again because the wait also ends on the timeout or when xterm quits. tty is set only
    // once a window was started, so testing it first keeps the null window from being used.
    const bool opened = tty && tty->startsWith(QLatin1String("/dev/"))
        && router.desktop()->runningApplication(qint32(window->processId())).has_value();
    routerCheck(counts, QStringLiteral("xterm: finestra aperta, tty letto"), opened,
        QStringLiteral("tty=") + tty.value_or(QStringLiteral("nil"))
            + (xterm.isEmpty() ? QStringLiteral(" (xterm non installato)") : QString()));
    std::unique_ptr<QProcess> cover;
    if (opened) {
        // cat replaces the shell and throws its input away: it keeps the window open, and a marker
        // typed here by mistake never reaches the capture file.
        cover = openTerminalWindow(xterm, QStringLiteral("QvRouterCover"), QStringLiteral("exec cat > /dev/null"));
        // Gives the cover up to 5 seconds to take the front, so that typing starts with the wrong
        // window focused.
        DevModes::waitUntil([&] { return frontmostPID(router) == std::optional(qint32(cover->processId())); }, 5);
        // Only the tty and the shell's process are given. With no tmux pane in the target, the
        // expected choice is frontmost; it is checked once as a plain decision and once as the
        // strategy typeText reports.
        TerminalTarget target;
        target.tty = tty;
        target.pid = shell;
        routerCheck(counts, QStringLiteral("strategia = frontmost"),
            TerminalRouter::chooseStrategy(target, false) == TerminalRouteStrategy::frontmost, {});
        const TerminalRouteResult result = router.typeText(QStringLiteral("QVROUTER_OK"), true, target);
        routerCheck(counts, QStringLiteral("consegna riuscita"), result.delivered, resultText(result));
        routerCheck(counts, QStringLiteral("strategia usata = frontmost"),
            result.strategy == TerminalRouteStrategy::frontmost, rawValue(result.strategy));
        // The keys still have to pass through xterm and the shell after typeText returns, so the
        // file gets 3 seconds to show the marker.
        DevModes::waitUntil([&] { return readText(capture).contains(QLatin1String("QVROUTER_OK")); }, 3);
        const QString text = readText(capture);
        routerCheck(counts, QStringLiteral("il terminale ha ricevuto la riga"),
            text.contains(QLatin1String("QVROUTER_OK")),
            QStringLiteral("file=") + QString(text).replace(QLatin1Char('\n'), QStringLiteral("⏎")));
        // Logged for information only; the outcome of Escape adds no check to the counts.
        const TerminalRouteResult escape = router.pressEscape(target);
        routerLog(QStringLiteral("  info Esc → ") + rawValue(escape.strategy) + QStringLiteral(" delivered=")
            + (escape.delivered ? QStringLiteral("true") : QStringLiteral("false")));
    }
    // The cover is null here when the first window never opened.
    closeTerminalWindow(cover);
    closeTerminalWindow(window);
}

// The tmux case: a detached session on a server of our own, never the user's.
void tmuxCase(TerminalRouter& router, Counts& counts, const QString& folder)
{
    // A missing tmux adds no check, so it cannot fail the run, whereas a missing xterm does count
    // as a failure.
    const std::optional<QString> tmux = router.tmuxPath();
    if (!tmux) {
        routerLog(QStringLiteral("  skip tmux non installato — caso tmux non eseguito"));
        return;
    }
    // The tmux calls here pass this socket with -S, which keeps them on a server separate from the
    // default one.
    const QString socket = QDir(folder).filePath(QStringLiteral("tmux.sock"));
    const QString capture = QDir(folder).filePath(QStringLiteral("qv-router-tmux.txt"));
    // The last five digits of the clock in seconds: 1700012345 gives qvrouter12345.
    const QString session = QStringLiteral("qvrouter") + QString::number(QDateTime::currentSecsSinceEpoch() % 100000);
    QFile::remove(capture);
    (void)runTool(*tmux,
        { QStringLiteral("-S"), socket, QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
            session,
            QStringLiteral("sh -c 'while IFS= read -r l; do printf \"%s\\n\" \"$l\" >> %1; done'").arg(capture) });
    std::optional<QString> pane;
    // The pane exists as soon as new-session returned; a short wait covers a slow server start.
    DevModes::waitUntil(
        [&] {
            // Asks tmux anew on each turn of the wait. The format prints only pane ids, such as
            // %0, and the trim removes the line end.
            pane = runTool(*tmux,
                { QStringLiteral("-S"), socket, QStringLiteral("list-panes"), QStringLiteral("-t"), session,
                    QStringLiteral("-F"), QStringLiteral("#{pane_id}") });
            if (pane)
                pane = pane->trimmed();
            // new-session returns once its server listens: without the server's socket no pane can come.
            return (pane && pane->startsWith(QLatin1Char('%'))) || !QFileInfo::exists(socket);
        },
        3);
    // The wait may have ended on the timeout or a missing socket, so the pane id is tested once
    // more.
    const bool havePane = pane && pane->startsWith(QLatin1Char('%'));
    routerCheck(counts, QStringLiteral("tmux: pane creato"), havePane,
        QStringLiteral("pane=") + pane.value_or(QStringLiteral("nil")));
    // The kill-server call after this block runs whether or not a pane was found, so that a server
    // that did start is not left behind.
    if (havePane) {
        // The socket must travel with the pane: a pane id means something only on its own server.
        TerminalTarget target;
        target.program = QStringLiteral("tmux");
        target.tmuxPane = *pane;
        target.tmuxSocket = socket;
        routerCheck(counts, QStringLiteral("strategia = tmux"),
            TerminalRouter::chooseStrategy(target, true) == TerminalRouteStrategy::tmux, {});
        // Passing needs both the tmux strategy and a reported delivery; a delivery by another
        // route fails this check.
        const TerminalRouteResult result = router.typeText(QStringLiteral("QVROUTER_TMUX"), true, target);
        routerCheck(counts, QStringLiteral("tmux: consegna riuscita"),
            result.strategy == TerminalRouteStrategy::tmux && result.delivered, resultText(result));
        DevModes::waitUntil([&] { return readText(capture).contains(QLatin1String("QVROUTER_TMUX")); }, 3);
        const QString text = readText(capture);
        routerCheck(counts, QStringLiteral("tmux: il pane ha ricevuto la riga"),
            text.contains(QLatin1String("QVROUTER_TMUX")), QStringLiteral("file=") + text);
    }
    (void)runTool(*tmux, { QStringLiteral("-S"), socket, QStringLiteral("kill-server") });
}

} // namespace

std::optional<QString> runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    discardProcessOutput(process, false, true);
    // The child reads this process's own standard input instead of a pipe.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    // Waits without limit and ignores the exit code: a tool that starts and then fails still
    // returns whatever it printed, perhaps an empty string.
    process.waitForFinished(-1);
    // A decoder object is used because it can report invalid UTF-8, which QString::fromUtf8 would
    // silently replace. Decoding takes place on the conversion to QString, so hasError() must be
    // asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(process.readAllStandardOutput());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int runChecks(TerminalRouter& router)
{
    Counts counts;
    // Keys reach a window only through an X display: without one nothing can be proved.
    if (!isX11Session()) {
        // The two early exits print their own 0/0 line and also return 1, so a run that could not
        // begin never looks like a pass.
        routerLog(QStringLiteral("SALTATO: nessuna sessione X11 — i tasti sintetici non arrivano a nessuna finestra."));
        routerLog(QStringLiteral("SELFTEST router: 0/0 — NON VERIFICATO (nessun display X11)"));
        return 1;
    }
    const QString folder = DevModes::makePrivateFolder(QStringLiteral("qv-router-"));
    if (folder.isEmpty()) {
        routerLog(QStringLiteral("  FAIL cartella privata non creata"));
        routerLog(QStringLiteral("SELFTEST router: 0/0 — FAIL"));
        return 1;
    }
    terminalWindowCase(router, counts, folder);
    tmuxCase(router, counts, folder);
    // Comes after both cases, whose shells write into this folder until they are closed.
    QDir(folder).removeRecursively();
    const Verdict result = verdict(counts.made, counts.passed);
    routerLog(result.line);
    return result.status;
}

Verdict verdict(int made, int passed)
{
    // The passed count comes first: 5 passed of 7 made prints 5/7.
    const QString count = QStringLiteral("SELFTEST router: %1/%2 — ").arg(passed).arg(made);
    // Must come before the comparison: with nothing made, 0 < 0 is false and the run would fall
    // through to PASS.
    if (made == 0)
        return { count + QStringLiteral("NON VERIFICATO (nessun caso eseguito)"), 1 };
    if (passed < made)
        return { count + QStringLiteral("FAIL"), 1 };
    return { count + QStringLiteral("PASS"), 0 };
}

void routerSelfTest(TerminalRouter& router)
{
    DevModes::endProcess(runChecks(router));
}

QString eventLine(const AgentEvent& event)
{
    using Kind = AgentEvent::Kind;
    // The switch has no default, so a kind added to the enum without a case here prints as an
    // empty name.
    QString kind;
    switch (event.kind) {
    case Kind::sessionStart:
        kind = QStringLiteral("SessionStart");
        break;
    case Kind::sessionEnd:
        kind = QStringLiteral("SessionEnd");
        break;
    case Kind::promptSubmitted:
        kind = QStringLiteral("UserPromptSubmit");
        break;
    case Kind::permissionRequest:
        kind = QStringLiteral("PermissionRequest tool=") + event.tool;
        break;
    case Kind::question:
        kind = QStringLiteral("Question");
        break;
    case Kind::questionAnswered:
        kind = QStringLiteral("QuestionAnswered");
        break;
    case Kind::stop:
        kind = QStringLiteral("Stop");
        break;
    case Kind::notification:
        kind = QStringLiteral("Notification");
        break;
    case Kind::turnComplete:
        kind = QStringLiteral("TurnComplete");
        break;
    }
    // Only the first 8 characters of the session id are shown. The four texts go in through a
    // single arg() call, so a percent sign in one of them is not taken for a placeholder.
    return QStringLiteral("ROUTER E2E evento %1 %2 [%3] %4")
        .arg(
            agentKindRawValue(event.common.agent), event.common.sessionID.left(8), event.common.terminal.label(), kind);
}

void routerE2E(AgentBridgeServer& server, TerminalRouter& router)
{
    // A variable that is set but empty counts as set, and then the text typed is empty; the
    // default applies only when it is unset.
    const QString text = qEnvironmentVariableIsSet("QUENVALE_ROUTER_E2E_TEXT")
        ? qEnvironmentVariable("QUENVALE_ROUTER_E2E_TEXT")
        : QStringLiteral("say exactly QVROUTE_E2E and nothing else");
    const double seconds = DevModes::secondsFromEnvironment("QUENVALE_ROUTER_E2E_SECONDS", 120);
    // A lock and a flag telling that a delivery was already begun. Connecting without a receiver
    // object runs the handler in the emitting thread, so the flag needs the lock, and the shared
    // pointer keeps both alive with the handler.
    auto guard = std::make_shared<std::pair<std::mutex, bool>>();
    server.autoAllow = true;
    // Connected before the bridge starts, so the first event cannot slip by. The router is held by
    // reference, which works because this function never returns to its caller.
    QObject::connect(&server, &AgentBridgeServer::eventReceived, [text, guard, &router](const AgentEvent& event) {
        DevModes::printError(eventLine(event));
        if (event.kind != AgentEvent::Kind::sessionStart)
            return;
        {
            std::lock_guard lock(guard->first);
            if (guard->second)
                return;
            // Set before the thread exists, so a second session start arriving during the delay
            // returns above and types nothing.
            guard->second = true;
        }
        // Built here and copied into the thread, because the event reference need not outlast the
        // signal.
        const TerminalTarget target(event.common.terminal);
        const double delay = DevModes::secondsFromEnvironment("QUENVALE_ROUTER_E2E_DELAY", 8);
        // A thread with an event dispatcher: the router runs tmux through QProcess.
        QThread* thread = QThread::create([text, target, delay, &router] {
            // The delay is spent in the worker so that the main loop keeps serving the bridge. 2.5
            // becomes 2500 ms, and a negative value becomes 0.
            QThread::msleep(qint64(std::max(0.0, delay) * 1000.0));
            const TerminalRouteResult result = router.typeText(text, true, target);
            DevModes::printError(
                QStringLiteral("ROUTER E2E consegna: strategia=%1 ok=%2 %3")
                    .arg(rawValue(result.strategy), result.delivered ? QStringLiteral("true") : QStringLiteral("false"),
                        result.detail.value_or(QString())));
        });
        // One delivery per run: the thread is left to the end of the process.
        thread->start();
    });
    // A returned error means the bridge did not start; the process then ends with status 1.
    if (const auto error = server.startBridge()) {
        DevModes::printError(QStringLiteral("ROUTER E2E errore socket: ") + error->description());
        DevModes::endProcess(1);
    }
    (void)AgentHooksInstaller::installHookScript(
        QDir(appSupportDirectory()).filePath(QStringLiteral("hooks/") + AgentHooksInstaller::hookScriptName));
    // Printed only after the bridge has started and the script install was attempted, so a caller
    // can wait for this line before opening a session.
    DevModes::printError(QStringLiteral("ROUTER E2E pronto su %1 per %2 s")
                             .arg(server.socketPath())
                             .arg(DevModes::wholeSeconds(seconds)));
    // Events arrive while this turns the loop. The status 0 below says that the time ran out, not
    // that a text was delivered; that is told by the delivery line.
    DevModes::pumpFor(seconds);
    server.stopBridge();
    DevModes::endProcess(0);
}

} // namespace RouterSelfTest
