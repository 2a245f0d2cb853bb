/*
 * Tests the agent hook script end to end against a running bridge server and session store, and
 * offers a serve mode that prints incoming events for a set time. runChecks installs the script
 * and starts the server in a private folder, then plays one agent session through the script, from
 * start to end of turn, followed by a Codex notification. Each check starts the script on a worker
 * thread, waits for its output or for the store to change, and adds its name to a shared list of
 * failures that decides the exit code. The check without a socket has to come last, because it
 * stops the server.
 */
#include "devmodes/AgentBridgeSelfTest.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentText.h"
#include "core/AppFolders.h"
#include "devmodes/ModeSupport.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QUuid>

#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace AgentBridgeSelfTest {

// Called on the hook's worker thread while the test reads from another. Both values change under
// one lock, so once output() has a value, status() gives the status that belongs to it.
void HookRun::finish(QString output, int status)
{
    std::lock_guard lock(m_lock);
    m_output = std::move(output);
    m_status = status;
}

std::optional<QString> HookRun::output() const
{
    std::lock_guard lock(m_lock);
    return m_output;
}

// Meaningful only once output() has a value: the script's exit code, -1 when it did not exit
// normally, -2 when the shell could not be started.
int HookRun::status() const
{
    std::lock_guard lock(m_lock);
    return m_status;
}

// Returns at once, while the script runs on its own thread. The thread holds a share of the
// result, so the caller may drop its pointer before the script ends.
std::shared_ptr<HookRun> startHook(
    const QString& scriptPath, const QStringList& arguments, const QString& socketPath, const QString& payload)
{
    auto run = std::make_shared<HookRun>();
    // A thread with an event dispatcher: QProcess watches its pipes through socket notifiers.
    QThread* thread = QThread::create([run, scriptPath, arguments, socketPath, payload] {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socketPath);
        environment.insert(QStringLiteral("QUENVALE_AGENT_WAIT"), QStringLiteral("30"));
        // These fixed values replace those of the terminal the test was started from, so that
        // checkPromptSubmitted can expect one exact label.
        environment.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("iTerm.app"));
        environment.insert(QStringLiteral("TERM_SESSION_ID"), QStringLiteral("w0t0p0"));
        environment.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%7"));
        process.setProcessEnvironment(environment);
        discardProcessOutput(process, false, true);
        process.start(QStringLiteral("/bin/sh"), QStringList { scriptPath } + arguments);
        // Finishing with an empty output and -2 lets a waiting check go on at once instead of
        // using up its whole time limit.
        if (!process.waitForStarted(-1)) {
            run->finish(QString(), -2);
            return;
        }
        // A hook without arguments gets its JSON on standard input. With arguments, as for
        // codex-notify, the JSON is already among them and the payload is not used.
        if (arguments.isEmpty())
            process.write(payload.toUtf8() + '\n');
        // Gives the script an end of file once the payload is written; without it, a script that
        // reads its input to the end would hang, and the unlimited wait below with it.
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const QByteArray bytes = process.readAllStandardOutput();
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        // Output that is not valid UTF-8 counts as empty text instead of being passed on with
        // replacement characters.
        if (decoder.hasError())
            text.clear();
        run->finish(text, process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
    });
    // Nobody joins or keeps the thread, so it has to delete itself when done. The result lives on
    // through the shared pointer.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return run;
}

// Text for the log and the check details. "nil" stands for a missing session and for a done state
// without detail.
QString stateText(const std::optional<AgentSessionStore::State>& state)
{
    using Kind = AgentSessionStore::State::Kind;
    if (!state)
        return QStringLiteral("nil");
    switch (state->kind) {
    case Kind::waitingPermission:
        // Both values go in with one arg call, which replaces in a single pass: a "%2" inside a
        // tool name or command stays as it is. A chained call would take it for a placeholder.
        return QStringLiteral("waitingPermission(%1, %2)").arg(state->tool, state->summary);
    case Kind::waitingQuestion:
        return QStringLiteral("waitingQuestion(%1 domande)").arg(state->questions.size());
    case Kind::done:
        return QStringLiteral("done(%1, %2)").arg(state->digest, state->detail.value_or(QStringLiteral("nil")));
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::working:
        return QStringLiteral("working");
    case Kind::needsInput:
        return QStringLiteral("needsInput");
    case Kind::closed:
        return QStringLiteral("closed");
    }
    return QStringLiteral("nil");
}

QString checkLine(const QString& name, bool ok, const QString& detail)
{
    return QStringLiteral("SELFTEST agent [%1]: %2 %3")
        .arg(name, ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"), detail);
}

// Two failed checks give, for example, "FAIL (SessionStart, stdout allow)".
QString verdictText(const QStringList& failures)
{
    return failures.isEmpty() ? QStringLiteral("PASS")
                              : QStringLiteral("FAIL (") + failures.join(QStringLiteral(", ")) + QLatin1Char(')');
}

namespace {

// Reports one result and returns in either case, so a failure does not keep the later checks from
// running.
void check(const QString& name, bool ok, const QString& detail, QStringList& failures)
{
    QString logged = QStringLiteral("SELFTEST agent [%1]: %2").arg(name, ok ? "PASS" : "FAIL");
    if (!detail.isEmpty())
        logged += QStringLiteral(" — ") + detail;
    qv::log(logged);
    DevModes::printError(checkLine(name, ok, detail));
    if (!ok)
        failures.append(name);
}

int finish(const QStringList& failures, const QString& folder)
{
    const QString verdict = verdictText(failures);
    qv::log(QStringLiteral("SELFTEST agent: ") + verdict);
    DevModes::printError(QStringLiteral("SELFTEST agent: ") + verdict);
    // An empty path would make QDir mean the current directory, and the recursive removal would
    // then work on that.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    return failures.isEmpty() ? 0 : 1;
}

// None means the script had not ended in time; it is not killed. Reading the output again after
// the wait also accepts a script that ended at the last moment.
std::optional<QString> waitForHook(const HookRun& run, double seconds)
{
    DevModes::waitUntil([&] { return run.output().has_value(); }, seconds);
    return run.output();
}

int permissionBits(const QString& path)
{
    struct ::stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Keeps the permission bits with the set-id and sticky bits and drops the file type: 0100700
    // becomes 0700. A script with an extra special bit therefore fails the comparison with 0700,
    // as does the 0 returned for a file that cannot be read.
    return int(info.st_mode & 07777);
}

QString withNil(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("nil");
}

// One run of the self-test: the hook script, the store the server fills, and what failed so far.
struct BridgeRun {
    QString sessionID;
    QString codexID;
    QString scriptPath;
    QString socketPath;
    // Store and failure list belong to runChecks, which must outlive this struct. Being
    // references, they can be changed through a const BridgeRun, which is how the checks record
    // failures.
    AgentSessionStore& store;
    QStringList& failures;

    // Asks the store afresh and returns a copy, none when the session is unknown. The state may
    // change between two calls, so a check that looks at several fields keeps one copy.
    [[nodiscard]] std::optional<AgentSessionStore::State> state() const
    {
        const auto session = store.session(sessionID);
        return session ? std::optional(session->state) : std::nullopt;
    }
    [[nodiscard]] bool isWaiting() const
    {
        const auto now = state();
        return now && now->isWaiting();
    }
    // Takes the request id from the same copy that was found waiting. False when nothing waits or
    // when the store does not accept the answer.
    [[nodiscard]] bool answerWaiting(const AgentAnswer& answer) const
    {
        const auto now = state();
        return now && now->isWaiting() && store.answer(now->requestID, answer);
    }
    [[nodiscard]] std::shared_ptr<HookRun> hook(const QString& payload, const QStringList& arguments = {}) const
    {
        return startHook(scriptPath, arguments, socketPath, payload);
    }
    [[nodiscard]] QString stdoutAndState(const std::optional<QString>& output) const
    {
        return QStringLiteral("stdout=") + withNil(output) + QStringLiteral(" stato=") + stateText(state());
    }
};

// A: the session starts.
void checkSessionStart(const BridgeRun& bridge)
{
    auto run
        = bridge.hook(QStringLiteral(R"({"session_id":"%1","hook_event_name":"SessionStart","source":"startup",)"
                                     R"("cwd":"/tmp/progetto-finto","transcript_path":"/tmp/t.jsonl","model":"opus"})")
                          .arg(bridge.sessionID));
    auto output = waitForHook(*run, 10);
    // Silence means an output that is there and blank. A script that ran out of time has no output
    // at all and fails.
    check(QStringLiteral("SessionStart"),
        bridge.state() && bridge.state()->kind == AgentSessionStore::State::Kind::idle && output
            && output->trimmed().isEmpty(),
        bridge.stdoutAndState(output), bridge.failures);
}

// B: a prompt is submitted; the hook stays silent and the session works.
void checkPromptSubmitted(const BridgeRun& bridge)
{
    auto run = bridge.hook(QStringLiteral(R"({"session_id":"%1","hook_event_name":"UserPromptSubmit",)"
                                          R"("cwd":"/tmp/progetto-finto","prompt":"scrivimi i test del ponte"})")
                               .arg(bridge.sessionID));
    auto output = waitForHook(*run, 10);
    // The state is polled for up to 5 seconds after the script's end, so an event that reaches the
    // store a little later still counts.
    const bool working = DevModes::waitUntil(
        [&bridge] { return bridge.state() && bridge.state()->kind == AgentSessionStore::State::Kind::working; }, 5);
    check(QStringLiteral("UserPromptSubmit muto e al lavoro"), working && output && output->trimmed().isEmpty(),
        bridge.stdoutAndState(output), bridge.failures);
    const auto session = bridge.store.session(bridge.sessionID);
    const QString label = session ? session->terminal.label() : QStringLiteral("nil");
    // Follows from the variables set in startHook: "iTerm.app" gives the name and TMUX_PANE gives
    // "%7". The TERM_SESSION_ID value does not show in the label.
    check(QStringLiteral("identità terminale"), label == QStringLiteral("iTerm \u00B7 %7"), label, bridge.failures);
}

// C: a permission request holds the script until it is answered.
void checkPermissionHeld(const BridgeRun& bridge)
{
    auto permission = bridge.hook(
        QStringLiteral(R"({"session_id":"%1","hook_event_name":"PermissionRequest","cwd":"/tmp/progetto-finto",)"
                       R"("permission_mode":"default","tool_name":"Bash",)"
                       R"("tool_input":{"command":"echo QVBRIDGE_OK"},"tool_use_id":"tu_1"})")
            .arg(bridge.sessionID));
    // Waits on the store and not on the script, which must still be running at this point. After a
    // timeout the checks below go on and fail under their own names.
    DevModes::waitUntil([&bridge] { return bridge.isWaiting(); }, 10);
    const auto held = bridge.state();
    check(QStringLiteral("PermissionRequest in attesa"),
        held && held->kind == AgentSessionStore::State::Kind::waitingPermission && held->tool == QLatin1String("Bash")
            && held->summary == QLatin1String("echo QVBRIDGE_OK"),
        QStringLiteral("stato=") + stateText(held), bridge.failures);
    // The output gets a value only when the process has ended, so its absence shows that the
    // script is still held. This has to be checked before the answer is given.
    check(QStringLiteral("hook ancora appeso"), !permission->output().has_value(), {}, bridge.failures);
    check(QStringLiteral("risposta consegnata"), bridge.answerWaiting(AgentAnswer::permission(true)), {},
        bridge.failures);
    // The answer should release the script. A timeout becomes an empty string here and fails the
    // comparison, which is made on the exact text: key order and spacing count, and only blanks
    // around it are dropped.
    auto output = waitForHook(*permission, 10);
    const QString allowed = output.value_or(QString()).trimmed();
    check(QStringLiteral("stdout allow"),
        allowed
            == QLatin1String(
                R"({"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{"behavior":"allow"}}})"),
        QStringLiteral("ricevuto=") + allowed, bridge.failures);
    check(QStringLiteral("stato dopo risposta"),
        bridge.state() && bridge.state()->kind == AgentSessionStore::State::Kind::working, {}, bridge.failures);
}

// D: a question, answered in words.
void checkQuestionAnswered(const BridgeRun& bridge)
{
    // One question with two options, the second without a description, so the parser also meets an
    // option that lacks one.
    auto question = bridge.hook(QStringLiteral(
        R"({"session_id":"%1","hook_event_name":"PreToolUse","cwd":"/tmp/progetto-finto",)"
        R"("tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Uso Vercel o Cloudflare?",)"
        R"("header":"Deploy","multiSelect":false,"options":[{"label":"Vercel","description":"già configurato"},)"
        R"({"label":"Cloudflare"}]}]}})")
                                    .arg(bridge.sessionID));
    DevModes::waitUntil([&bridge] { return bridge.isWaiting(); }, 10);
    const auto asked = bridge.state();
    check(QStringLiteral("AskUserQuestion in attesa"),
        asked && asked->kind == AgentSessionStore::State::Kind::waitingQuestion && asked->questions.size() == 1
            && asked->questions.first().header == QStringLiteral("Deploy")
            && asked->questions.first().options.size() == 2,
        {}, bridge.failures);
    // The answer to a question reaches the agent by its terminal, never as a decision in the hook's
    // output: the script ends and says nothing, so the agent's own question prompt stays in charge.
    (void)bridge.answerWaiting(AgentAnswer::freeText(QStringLiteral("Cloudflare")));
    auto output = waitForHook(*question, 10);
    // Unlike the permission check, any text here is a failure, as is a script that has not ended.
    check(QStringLiteral("stdout risposta domanda"), output && output->trimmed().isEmpty(),
        QStringLiteral("ricevuto=") + withNil(output), bridge.failures);
}

// E: the turn ends. A message of several lines gives a digest of its first line, marked as
// continuing, and keeps the whole message as the detail.
void checkTurnEnded(const BridgeRun& bridge)
{
    const QString firstLine = QStringLiteral("Fatto: il file è stato creato.");
    const QString secondLine = QStringLiteral("Dettagli noiosi che non entrano nella pill.");
    // In a raw string the \n stays a backslash and an n, which is the JSON escape; a real line
    // break inside a JSON string would be invalid. The two Italian lines are inserted unescaped,
    // so they must not contain quotes or backslashes.
    auto run = bridge.hook(QStringLiteral(R"({"session_id":"%1","hook_event_name":"Stop","cwd":"/tmp/progetto-finto",)"
                                          R"("stop_hook_active":false,"last_assistant_message":"%2\n%3"})")
                               .arg(bridge.sessionID, firstLine, secondLine));
    waitForHook(*run, 10);
    const auto stopped = bridge.state();
    // The digest is compared by its start because a mark follows the first line. The second line
    // must be missing from the digest and present in the detail.
    check(QStringLiteral("Stop → done con digest"),
        stopped && stopped->kind == AgentSessionStore::State::Kind::done && stopped->digest.startsWith(firstLine)
            && !stopped->digest.contains(secondLine) && stopped->detail && stopped->detail->contains(firstLine)
            && stopped->detail->contains(secondLine),
        QStringLiteral("stato=") + stateText(stopped), bridge.failures);
}

// F: a Codex notification through the script's own argument.
void checkCodexNotification(const BridgeRun& bridge)
{
    // The payload is empty because the script gets its JSON as the second argument, after
    // codex-notify.
    auto run = bridge.hook(QString(),
        { QStringLiteral("codex-notify"),
            QStringLiteral(
                R"({"type":"agent-turn-complete","thread-id":"%1","turn-id":"t1","cwd":"/tmp/progetto-finto",)"
                R"("input-messages":["ciao"],"last-assistant-message":"Turno finito senza errori."})")
                .arg(bridge.codexID) });
    waitForHook(*run, 10);
    // A Codex session is known by its thread id, or by its process when the hook could name it.
    std::optional<AgentSessionStore::Session> codex = bridge.store.session(bridge.codexID);
    // Used only when the lookup by thread id found nothing; the first Codex session is taken. That
    // is unambiguous because the store is new and this check sends the run's only Codex event.
    for (const auto& candidate : bridge.store.sessions())
        if (!codex && candidate.agent == AgentKind::codex)
            codex = candidate;
    // The message has a single line, so the digest must equal it with no mark added, and there
    // must be no detail.
    check(QStringLiteral("Codex agent-turn-complete"),
        codex && codex->agent == AgentKind::codex && codex->state.kind == AgentSessionStore::State::Kind::done
            && codex->state.digest == QStringLiteral("Turno finito senza errori.") && !codex->state.detail,
        QStringLiteral("stato=") + stateText(codex ? std::optional(codex->state) : std::nullopt), bridge.failures);
}

// G: with the socket gone the script says nothing and lets the agent carry on.
void checkSocketGone(const BridgeRun& bridge, AgentBridgeServer& server)
{
    // The server must be down before the script starts, or the script would still find it
    // listening.
    server.stopBridge();
    auto run = bridge.hook(QStringLiteral(R"({"session_id":"x","hook_event_name":"Stop"})"));
    auto output = waitForHook(*run, 10);
    // Stricter than the other silent cases: status 0 and not even a line break. The status is
    // final here whenever the output has a value.
    check(QStringLiteral("socket assente → silenzio"), run->status() == 0 && output && output->isEmpty(),
        QStringLiteral("status=") + QString::number(run->status()), bridge.failures);
}
} // namespace

int runChecks()
{
    // Eight characters of a random UUID make ids such as "sess-1a2b3c4d", so the sessions of
    // different runs can be told apart.
    const QString runID = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString sessionID = QStringLiteral("sess-") + runID;
    const QString codexID = QStringLiteral("codex-") + runID;
    QStringList failures;

    // Socket and script live in a private folder: a guessable /tmp path could be taken over by
    // another user before the server binds it.
    const QString folder = DevModes::makePrivateFolder(QStringLiteral("qv-agent-"));
    const QString scriptPath = QDir(folder).filePath(QStringLiteral("qv-hook.sh"));
    const QString socketPath = QDir(folder).filePath(QStringLiteral("agent.sock"));

    // The folder is tested first: if it could not be made, the script path would point into the
    // current directory, and nothing must be installed there.
    const bool installed = !folder.isEmpty() && AgentHooksInstaller::installHookScript(scriptPath);
    const int bits = installed ? permissionBits(scriptPath) : 0;
    // The bits are printed in octal, so a correct script shows perms=700 and a failed installation
    // perms=0.
    check(QStringLiteral("script installato"), installed && bits == 0700 && QFileInfo(scriptPath).isExecutable(),
        QStringLiteral("perms=") + QString::number(bits, 8), failures);
    if (!installed)
        return finish(failures, folder);

    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    // The self-test stands for the agent card: requests are held until it answers them.
    store.connectAnswerer();
    // Declared after the store it refers to, so it is destroyed first on every way out.
    AgentBridgeServer server(store);
    // A value means that the start failed. The failure is recorded as a check, so the verdict and
    // the exit code show it.
    if (const auto error = server.startBridge(socketPath)) {
        check(QStringLiteral("server avviato"), false, error->description(), failures);
        return finish(failures, folder);
    }
    check(QStringLiteral("server avviato"), server.isListening(), socketPath, failures);

    // The members are filled by position and the first four are all strings, so a swapped pair
    // would still compile.
    const BridgeRun bridge { sessionID, codexID, scriptPath, socketPath, store, failures };
    checkSessionStart(bridge);
    checkPromptSubmitted(bridge);
    checkPermissionHeld(bridge);
    checkQuestionAnswered(bridge);
    checkTurnEnded(bridge);
    checkCodexNotification(bridge);
    checkSocketGone(bridge, server);
    return finish(failures, folder);
}

// runChecks has returned before the process ends, so the server and store are destroyed and the
// folder removal has been attempted by then.
void run()
{
    DevModes::endProcess(runChecks());
}

// Builds the line that serve prints for an event. Prompts and messages appear only as lengths, not
// as text, and a missing optional field shows as "?".
QString eventLine(const AgentEvent& event)
{
    using Kind = AgentEvent::Kind;
    const auto orUnknown = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("?")); };
    const auto digestLength
        = [](const std::optional<QString>& text) { return QString::number(AgentText::digestLine(text, 120).size()); };
    QString text;
    switch (event.kind) {
    case Kind::sessionStart:
        text = QStringLiteral("SessionStart source=%1 model=%2").arg(orUnknown(event.source), orUnknown(event.model));
        break;
    case Kind::sessionEnd:
        text = QStringLiteral("SessionEnd reason=") + orUnknown(event.reason);
        break;
    case Kind::promptSubmitted:
        text = QStringLiteral("UserPromptSubmit len=") + QString::number(event.promptLength);
        break;
    case Kind::permissionRequest:
        // The verdict is worked out again from the event by the server's own rule; it is not read
        // from the reply that was sent.
        text = QStringLiteral("PermissionRequest tool=%1 → %2")
                   .arg(event.tool,
                       AgentBridgeServer::automaticAnswer(event).allow ? QStringLiteral("allowed")
                                                                       : QStringLiteral("denied"));
        break;
    case Kind::question:
        text = QStringLiteral("AskUserQuestion n=") + QString::number(event.questions.size());
        break;
    case Kind::questionAnswered:
        text = QStringLiteral("AskUserQuestion risposta");
        break;
    case Kind::stop:
        text = QStringLiteral("Stop digest=%1 char").arg(digestLength(event.lastMessage));
        break;
    case Kind::notification:
        text = QStringLiteral("Notification type=%1 · %2 char").arg(orUnknown(event.type), digestLength(event.message));
        break;
    case Kind::turnComplete:
        text = QStringLiteral("TurnComplete digest=%1 char").arg(digestLength(event.lastMessage));
        break;
    }
    // A single arg call with all five values matters here, because a terminal label may contain a
    // tmux pane such as "%4", which chained calls would replace. The session id is cut to 8
    // characters: "sess-1a2b3c4d" shows as "sess-1a2".
    return QStringLiteral("AGENT SERVE %1 %2 [%3] mode=%4 %5")
        .arg(agentKindRawValue(event.common.agent), event.common.sessionID.left(8), event.common.terminal.label(),
            orUnknown(event.common.permissionMode), text);
}

void serve(AgentBridgeServer& server)
{
    const double seconds = DevModes::secondsFromEnvironment("QUENVALE_AGENT_SERVE_SECONDS", 120);
    // Set before the bridge starts, as is the connection below, so that the first event is already
    // answered automatically and printed.
    server.autoAllow = true;
    QObject::connect(&server, &AgentBridgeServer::eventReceived, [](const AgentEvent& event) {
        const QString line = eventLine(event);
        qv::log(line);
        DevModes::printError(line);
    });
    QString path = qEnvironmentVariable("QUENVALE_AGENT_SOCK");
    // Without a socket path in the environment, a new private folder holds the socket. The path
    // stays empty only when that folder could not be made.
    if (path.isEmpty()) {
        const QString folder = DevModes::makePrivateFolder(QStringLiteral("qv-agent-serve-"));
        path = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("agent.sock"));
    }
    if (path.isEmpty()) {
        DevModes::printError(QStringLiteral("AGENT SERVE errore: nessuna cartella privata per il socket"));
        // The code below counts on endProcess not returning, here and after a failed start.
        DevModes::endProcess(1);
    }
    if (const auto error = server.startBridge(path)) {
        DevModes::printError(QStringLiteral("AGENT SERVE errore: ") + error->description());
        DevModes::endProcess(1);
    }
    (void)AgentHooksInstaller::installHookScript(
        QDir(appSupportDirectory()).filePath(QStringLiteral("hooks/") + AgentHooksInstaller::hookScriptName));
    // Printed only after the bridge has started, so whoever waits for this line can use the socket
    // path it names.
    DevModes::printError(QStringLiteral("AGENT SERVE pronto su %1 per %2 s")
                             .arg(server.socketPath())
                             .arg(DevModes::wholeSeconds(seconds)));
    // Events are handled during this call; when the time is up, the bridge is stopped before the
    // process ends with 0.
    DevModes::pumpFor(seconds);
    server.stopBridge();
    DevModes::endProcess(0);
}

} // namespace AgentBridgeSelfTest
