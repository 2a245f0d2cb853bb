/*
 * Gets text or an Escape key to the terminal an agent runs in, or just brings that terminal to the
 * front. typeText() and pressEscape() prefer tmux, which needs no focus; otherwise focusAndType()
 * remembers the front application, raises the terminal, checks what is in front, types and gives
 * the focus back. type() and sendEscape() run the same operations on the thread pool and report
 * through a completion. Applications are looked up and activated through onMainSync(), while the
 * pauses run on the calling thread. The last strategy is shared behind m_lock, the tmux lookup
 * behind m_tmuxLock.
 */
#include "agent/terminal/TerminalRouter.h"

#include "core/SettingsKeys.h"

#include "agent/terminal/AgentTerminalReply.h"
#include "agent/terminal/TerminalScripts.h"
#include "agent/terminal/TerminalText.h"
#include "agent/terminal/TmuxCommands.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "platform/AppIdentityTable.h"
#include "platform/KnownTerminals.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ProcessTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kNone = QStringLiteral("?");

bool equalsIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The frontmost application is the expected one: the same identifier, or one of its Linux ids.
bool sameApplication(const QString& frontmost, const QString& expected)
{
    // Only the expected identifier is widened to its Linux ids, so swapping the two arguments can
    // change the answer.
    return equalsIgnoringCase(frontmost, expected)
        || AppIdentityTable::linuxIdsFor(expected.toLower()).contains(frontmost.toLower());
}

// Without a settings store the setting's own default decides, which is the case for routers made
// by the second make().
bool restoreFocusAfterRouting(const UserDefaults* defaults)
{
    return defaults ? readSetting(*defaults, SettingsKeys::restoreFocusAfterRouting)
                    : SettingsKeys::restoreFocusAfterRouting.defaultValue;
}

} // namespace

// The router keeps the address of the settings, not a copy, so they must outlive it and any work
// still queued on the thread pool. Ownership has to be a shared_ptr because type() and
// sendEscape() call shared_from_this().
std::shared_ptr<TerminalRouter> TerminalRouter::make(const UserDefaults& defaults,
    std::shared_ptr<TerminalDesktop> desktop, std::shared_ptr<WorkerPause> pause,
    std::shared_ptr<AppleScriptRunner> scripts, std::optional<QString> pathValue,
    std::optional<QStringList> fallbackDirectories)
{
    return std::make_shared<TerminalRouter>(Made {}, &defaults, std::move(desktop), std::move(pause),
        std::move(scripts), std::move(pathValue), std::move(fallbackDirectories));
}

std::shared_ptr<TerminalRouter> TerminalRouter::make(std::shared_ptr<TerminalDesktop> desktop,
    std::shared_ptr<WorkerPause> pause, std::shared_ptr<AppleScriptRunner> scripts, std::optional<QString> pathValue,
    std::optional<QStringList> fallbackDirectories)
{
    return std::make_shared<TerminalRouter>(Made {}, nullptr, std::move(desktop), std::move(pause), std::move(scripts),
        std::move(pathValue), std::move(fallbackDirectories));
}

// Null collaborators are replaced here by null implementations, so the other methods use
// m_desktop, m_scripts and m_pause without checking them.
TerminalRouter::TerminalRouter(Made, const UserDefaults* defaults, std::shared_ptr<TerminalDesktop> desktop,
    std::shared_ptr<WorkerPause> pause, std::shared_ptr<AppleScriptRunner> scripts, std::optional<QString> pathValue,
    std::optional<QStringList> fallbackDirectories)
    : m_defaults(defaults)
    , m_desktop(desktop ? std::move(desktop) : TerminalDesktop::makeNull(QStringLiteral("nessun desktop collegato")))
    , m_scripts(scripts ? std::move(scripts) : AppleScriptRunner::makeNull())
    , m_pathValue(std::move(pathValue))
    , m_pathFromEnvironment(!m_pathValue)
    , m_fallbackDirectories(fallbackDirectories ? std::move(*fallbackDirectories) : tmuxFallbackDirectories())
    , m_pause(pause ? std::move(pause) : std::make_shared<NullWorkerPause>())
{
}

std::shared_ptr<TerminalDesktop> TerminalRouter::desktop() const
{
    std::lock_guard lock(m_lock);
    return m_desktop;
}

// Empty until a first operation has chosen a strategy. With several operations running at once it
// holds whichever wrote last, so a caller wanting the outcome of its own call should read the
// returned result.
std::optional<TerminalRouteStrategy> TerminalRouter::lastStrategy() const
{
    std::lock_guard lock(m_lock);
    return m_lastStrategy;
}

void TerminalRouter::setLastStrategy(TerminalRouteStrategy strategy)
{
    std::lock_guard lock(m_lock);
    m_lastStrategy = strategy;
}

// The waits between steps go through m_pause, which make() lets the caller supply.
// waitForFrontmost() still measures its limit on the real clock, so a pause that returns at once
// makes it poll without rest until the deadline.
void TerminalRouter::sleep(std::chrono::milliseconds duration)
{
    m_pause->pause(duration);
}

// Runs fn through onMainAndWait() and hands its value back. The result is default constructed
// first, so fn must return a default constructible, assignable type and not void. The references
// captured here hold only because the caller stays blocked until fn has finished. Don't call it
// with m_lock held: the functions passed in call desktop(), which takes that lock on the main
// thread, and both sides would wait for each other.
template <class F> auto TerminalRouter::onMainSync(F fn) -> decltype(fn())
{
    decltype(fn()) result {};
    onMainAndWait([&] { result = fn(); });
    return result;
}

// ---- choosing and locating ----

TerminalRouteStrategy TerminalRouter::chooseStrategy(const TerminalTarget& target, bool tmuxAvailable)
{
    // The pane wins over the program, since tmux takes keys without focus. Passing false for
    // tmuxAvailable asks for the best focus route instead: a target with pane %3 and a known
    // program gives tmux with true, but a route based on its program with false.
    if (tmuxAvailable && target.tmuxPane && !target.tmuxPane->isEmpty())
        return TerminalRouteStrategy::tmux;
    const KnownTerminals::Terminal* known = target.program ? KnownTerminals::byProgram(*target.program) : nullptr;
    if (!known)
        return TerminalRouteStrategy::frontmost;
    // The tab and session routes need something to find the tab by. A known terminal without a
    // usable tty or session id drops to activateApp, while an unknown program has already gone to
    // frontmost.
    if (known->agentTab == KnownTerminals::AgentTab::byTty && target.tty && !target.tty->isEmpty())
        return TerminalRouteStrategy::terminalApp;
    if (known->agentTab == KnownTerminals::AgentTab::bySessionId && iTermSessionUUID(target))
        return TerminalRouteStrategy::iterm;
    return TerminalRouteStrategy::activateApp;
}

std::optional<QString> TerminalRouter::bundleForProgram(const std::optional<QString>& program)
{
    if (!program)
        return std::nullopt;
    if (const auto* terminal = KnownTerminals::byProgram(*program))
        return terminal->appId;
    return std::nullopt;
}

std::optional<QString> TerminalRouter::terminalBundleIDForKey(const QString& terminalKey)
{
    if (const auto* terminal = KnownTerminals::byKey(terminalKey))
        return terminal->appId;
    return std::nullopt;
}

std::optional<QString> TerminalRouter::iTermSessionUUID(const TerminalTarget& target)
{
    if (!target.sessionID)
        return std::nullopt;
    // Takes the part after the last colon, or the whole text when there is none.
    // "w0t1p0:12345678-ABCD" gives "12345678-ABCD", while "w0t1p0:1234" gives nothing because four
    // characters are fewer than the eight required.
    const QStringList pieces = target.sessionID->split(u':', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.last().size() < 8)
        return std::nullopt;
    return pieces.last();
}

std::optional<QString> TerminalRouter::normalizeTTY(const std::optional<QString>& tty)
{
    if (!tty)
        return std::nullopt;
    const QString trimmed = tty->trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("?") || trimmed == QStringLiteral("??"))
        return std::nullopt;
    if (trimmed.startsWith(QStringLiteral("/dev/")))
        return trimmed;
    // Short and full names end up in one form: "ttys003" followed by a newline becomes
    // "/dev/ttys003", the same as a name that already carried the prefix.
    return QStringLiteral("/dev/") + trimmed;
}

const QStringList& TerminalRouter::tmuxFallbackDirectories()
{
    static const QStringList directories { QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/opt/local/bin") };
    return directories;
}

// Searches the PATH directories in their own order and then the fallbacks not yet listed. With
// PATH "/usr/bin:/bin" and the built-in fallbacks the order is /usr/bin, /bin, /opt/homebrew/bin,
// /usr/local/bin, /opt/local/bin. Empty PATH entries are skipped, so the current directory is not
// searched through them.
std::optional<QString> TerminalRouter::findExecutableTmux(const std::optional<QString>& pathValue,
    const QStringList& fallbackDirectories, const std::function<bool(const QString&)>& isExecutableFile)
{
    QStringList directories = pathValue ? pathValue->split(u':', Qt::SkipEmptyParts) : QStringList();
    for (const QString& fallback : fallbackDirectories)
        if (!directories.contains(fallback))
            directories << fallback;
    for (const QString& directory : directories) {
        const QString candidate
            = directory.endsWith(u'/') ? directory + QStringLiteral("tmux") : directory + QStringLiteral("/tmux");
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> TerminalRouter::tmuxPath()
{
    // Held during the whole search, so threads arriving together wait for one lookup instead of
    // repeating it. It is separate from m_lock, so lastStrategy() and desktop() don't wait for the
    // disk.
    std::lock_guard lock(m_tmuxLock);
    // The search result is kept even when nothing was found, so a tmux installed or a PATH changed
    // after the first call is not noticed by this router.
    if (!m_cachedTmux) {
        const std::optional<QString> path = m_pathFromEnvironment
            ? (qEnvironmentVariableIsSet("PATH") ? std::optional<QString>(qEnvironmentVariable("PATH")) : std::nullopt)
            : m_pathValue;
        m_cachedTmux = findExecutableTmux(path, m_fallbackDirectories, [](const QString& candidate) {
            const QFileInfo info(candidate);
            return info.isFile() && info.isExecutable();
        });
    }
    return *m_cachedTmux;
}

// ---- tmux driver and clicked options ----

std::optional<TmuxScreenDriver> TerminalRouter::makeTmuxDriver(const TerminalTarget& target)
{
    const auto tmux = tmuxPath();
    const auto strategy = chooseStrategy(target, tmux.has_value());
    // Recorded before the checks below, so lastStrategy() names the route even when no driver
    // comes back.
    setLastStrategy(strategy);
    if (strategy != TerminalRouteStrategy::tmux || m_dryRun)
        return std::nullopt;
    // The driver needs the socket and the agent's pid as well as the pane. typeText() is less
    // strict: it passes an empty socket when the target has none.
    if (!tmux || !target.tmuxPane || !target.tmuxSocket || !target.pid)
        return std::nullopt;
    return TmuxScreenDriver(*tmux, *target.tmuxSocket, *target.tmuxPane, *target.pid);
}

// Answers a question menu in two stages: typeReply() brings the highlight to the option, then the
// screen is read again and the choice submitted only if that option is still the highlighted one.
// Returns false at the first check that fails, without submitting.
bool TerminalRouter::selectOptionByClick(int index, const QStringList& options, AgentKind agent,
    const TerminalTarget& target, const AgentReplyTyper::IsCurrent& isCurrent)
{
    using namespace AgentTerminalReply;
    const auto driver = makeTmuxDriver(target);
    if (!driver)
        return false;
    if (index < 0 || index >= options.size())
        return false;
    const QString option = options.at(index);
    const auto outcome
        = AgentReplyTyper::typeReply(AgentReplyTarget::question(options), agent, option, *driver, isCurrent, m_pacing);
    // Any outcome other than this option being highlighted ends the attempt, since submitting
    // would then confirm something else.
    if (outcome != AgentReplyOutcome::highlighted(option))
        return false;
    // An empty isCurrent means that the caller has no such check, and the question is taken as
    // current.
    if (isCurrent && !isCurrent())
        return false;
    // A value from checkPane() is a reason not to go on; an empty one lets the click continue.
    if (driver->checkPane())
        return false;
    const auto screen = driver->captureScreen();
    if (!screen || !notInEditorMode(*screen))
        return false;
    const bool menuShown
        = agent == AgentKind::codex ? isCodexQuestionMenu(*screen, options) : isClaudeQuestionMenu(*screen, options);
    if (!menuShown)
        return false;
    const auto line = highlightedLine(*screen, agent);
    if (!line || line->first != index + 1 || !optionLabelMatches(line->second, option, agent))
        return false;
    // Asked a second time because capturing and reading the screen takes time, in which the
    // question may have stopped being current.
    if (isCurrent && !isCurrent())
        return false;
    return driver->submitChoice();
}

// ---- Apple Events ----

AppleScriptRunner::Outcome TerminalRouter::runAppleScript(const QString& source)
{
    // A dry run answers "ok", the same text the tab and session scripts give on success, so
    // callers follow their success path without running a script.
    if (m_dryRun)
        return AppleScriptRunner::Outcome::done(QStringLiteral("ok"));
    // The limit of two seconds ends as an outcome of kind timeout, which the raising methods treat
    // apart from a script that answered something else.
    return m_scripts->run(source, 2000ms);
}

// ---- typing ----

QString TerminalRouter::flatten(const QString& text)
{
    return flattenForTyping(text);
}

TerminalRouteResult TerminalRouter::typeText(const QString& text, bool submit, const TerminalTarget& target)
{
    // The same cleaning as every other way into a terminal: a carriage return would submit part of
    // the prompt, a control character interrupt the agent, an escape sequence move its cursor.
    const QString line = sanitizeTerminalText(flattenForTyping(text), false);
    const auto tmux = tmuxPath();
    const auto strategy = chooseStrategy(target, tmux.has_value());
    setLastStrategy(strategy);
    // Focusing and typing is the route for every strategy except tmux. The lambda receives the
    // identifier of the application found in front, once the terminal has been raised and checked.
    if (strategy != TerminalRouteStrategy::tmux)
        return focusAndType(
            target, [this, line, submit](const auto& frontmost) { return typeByKeystrokes(line, submit, frontmost); });

    // chooseStrategy() gives tmux only when a tmux was found and the pane is not empty, so both
    // optionals can be dereferenced from here on.
    const QString pane = *target.tmuxPane;
    if (m_dryRun)
        return { TerminalRouteStrategy::tmux, true, QStringLiteral("dry-run") };
    const QString socket = target.tmuxSocket.value_or(QString());
    // A pane kept after its program ended (remain-on-exit) takes keys and shows nothing of them.
    if (TmuxCommands::paneIsDead(*tmux, socket, pane) == std::optional<bool>(true)) {
        qv::log(QStringLiteral("router: pannello tmux ") + pane + QStringLiteral(" senza processo — non batto niente"));
        return { TerminalRouteStrategy::tmux, false, QStringLiteral("tmux: pannello senza processo ") + pane };
    }
    if (!line.isEmpty()) {
        // With -l tmux types the line as characters, so the word Enter stays text and doesn't
        // become a key. The double dash lets a line begin with a hyphen, and the escaping keeps a
        // final semicolon from being read as tmux's command separator.
        const QStringList arguments { QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-l"),
            QStringLiteral("--"), TmuxCommands::escapeTrailingSemicolon(line) };
        if (!TmuxCommands::runTmux(arguments, *tmux, socket)) {
            qv::log(
                QStringLiteral("router: tmux send-keys fallito su ") + pane + QStringLiteral(" — si passa al focus"));
            // Nothing was accepted by the pane, so the whole line can be typed again through the
            // focus route, which picks its strategy without tmux.
            return focusAndType(target,
                [this, line, submit](const auto& frontmost) { return typeByKeystrokes(line, submit, frontmost); });
        }
    }
    // Enter goes in a call of its own without -l, which would type the word. If it fails there is
    // no second route: the line is already in the pane, and typing it again elsewhere would double
    // it.
    if (submit
        && !TmuxCommands::runTmux(
            { QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Enter") }, *tmux, socket))
        return { TerminalRouteStrategy::tmux, false, QStringLiteral("tmux: Invio fallito su ") + pane };
    return { TerminalRouteStrategy::tmux, true, pane };
}

// Chooses its route like typeText(), but a failed send-keys is reported at once and not retried
// through the focus.
TerminalRouteResult TerminalRouter::pressEscape(const TerminalTarget& target)
{
    const auto tmux = tmuxPath();
    const auto strategy = chooseStrategy(target, tmux.has_value());
    setLastStrategy(strategy);
    if (strategy != TerminalRouteStrategy::tmux)
        return focusAndType(target, [this](const auto& frontmost) { return escapeStep(frontmost); });
    if (m_dryRun)
        return { TerminalRouteStrategy::tmux, true, QStringLiteral("dry-run") };
    const QString pane = *target.tmuxPane;
    // Without -l tmux reads Escape as the name of the key.
    if (TmuxCommands::runTmux({ QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Escape") },
            *tmux, target.tmuxSocket.value_or(QString())))
        return { TerminalRouteStrategy::tmux, true, pane };
    return { TerminalRouteStrategy::tmux, false, QStringLiteral("send-keys Escape fallito") };
}

// Runs typeText() on a pool thread, so its pauses and script waits don't hold up the caller. The
// captured shared_ptr keeps the router alive until the work ends, even if its owner lets go of it.
void TerminalRouter::type(
    const QString& text, bool submit, const TerminalTarget& target, QObject* context, Completion completion)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [self = shared_from_this(), text, submit, target, guard, completion = std::move(completion)] {
        const auto result = self->typeText(text, submit, target);
        // The completion is dropped when the context has been destroyed meanwhile, and also when
        // the caller passed a null context. The text has been routed in either case.
        if (guard)
            onMain(guard.data(), [completion, result] { completion(result); });
    });
}

void TerminalRouter::sendEscape(const TerminalTarget& target, QObject* context, Completion completion)
{
    QPointer<QObject> guard(context);
    // Same ownership and completion rules as type().
    QThreadPool::globalInstance()->start([self = shared_from_this(), target, guard, completion = std::move(completion)] {
        const auto result = self->pressEscape(target);
        if (guard)
            onMain(guard.data(), [completion, result] { completion(result); });
    });
}

bool TerminalRouter::isTerminalBundle(const std::optional<QString>& bundleID)
{
    return AppContext::isTerminal(bundleID);
}

std::optional<QString> TerminalRouter::frontmostBundleID()
{
    return onMainSync([this]() -> std::optional<QString> {
        const auto front = desktop()->frontmostApplication();
        // No front application and a front application without an identifier both come back as
        // nullopt.
        return front ? front->bundleID : std::nullopt;
    });
}

bool TerminalRouter::activateByBundleID(const QString& bundleID)
{
    return onMainSync([this, bundleID] {
        // Only a running application can be raised; one that isn't running gives false and is not
        // started.
        const auto app = desktop()->runningApplication(bundleID);
        return app && desktop()->activate(*app, false);
    });
}

// Returns what was in front at the last look, also when the limit ran out, so a returned value is
// no proof of arrival and the caller has to compare it again.
std::optional<QString> TerminalRouter::waitForFrontmost(
    const std::optional<QString>& expected, std::chrono::milliseconds limit, std::chrono::milliseconds pause)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<QString> front;
    while (true) {
        front = frontmostBundleID();
        // With nothing to wait for, a single look is enough.
        if (!expected || expected->isEmpty())
            return front;
        if (front && !front->isEmpty() && sameApplication(*front, *expected))
            return front;
        // The clock is read after the look, so even a limit of zero checks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return front;
        sleep(pause);
    }
}

// Called after typing and after a refusal alike. Nothing happens in a dry run, when the setting is
// off, when no application was in front, when it has ended, or when it was itself a terminal.
void TerminalRouter::giveFocusBack(const std::optional<TerminalDesktop::Application>& previous, bool previousIsTerminal)
{
    if (m_dryRun || !restoreFocusAfterRouting(m_defaults) || previousIsTerminal || !previous || previous->terminated)
        return;
    // Leaves 150 ms between the last step and the change of focus.
    sleep(150ms);
    onMainSync([this, previous] { return desktop()->activate(*previous, false); });
}

// The common path for everything that needs the terminal in front. The step returns nullopt when
// its keys were posted, or the reason they were not, which becomes the detail of the result.
TerminalRouteResult TerminalRouter::focusAndType(const TerminalTarget& target, const TypingStep& step)
{
    // False leaves tmux out, because this path is taken when tmux can't be used or has just
    // failed.
    const auto chosen = chooseStrategy(target, false);
    setLastStrategy(chosen);
    const auto bundle = bundleForProgram(target.program);
    qv::log(QStringLiteral("router: target tty=") + target.tty.value_or(kNone) + QStringLiteral(" bundle=")
        + bundle.value_or(kNone) + QStringLiteral(" strategy=") + rawValue(chosen));

    // Must be read before raising the terminal; afterwards the terminal itself would be the
    // application to go back to.
    std::optional<TerminalDesktop::Application> previous;
    if (!m_dryRun)
        previous = onMainSync([this] { return desktop()->frontmostApplication(); });
    const bool previousIsTerminal = previous && isTerminalBundle(previous->bundleID);
    const auto refuse = [&](TerminalRouteStrategy used, const QString& detail) {
        giveFocusBack(previous, previousIsTerminal);
        return TerminalRouteResult { used, false, detail };
    };

    const Raised raised = raiseTerminal(target, chosen, bundle);
    if (raised.refusal)
        return refuse(raised.strategy, *raised.refusal);
    // Raising may have ended with another strategy than the one chosen, for example frontmost when
    // the application could not be activated.
    setLastStrategy(raised.strategy);
    if (m_dryRun)
        return { raised.strategy, true, QStringLiteral("dry-run") };
    const Front front = frontAfterRaising(target, raised.strategy, bundle);
    if (front.refusal)
        return refuse(raised.strategy, *front.refusal);
    // The focus goes back before the failure is looked at, so a failed step leaves the desktop as
    // a successful one does.
    const auto failure = step(front.bundleID);
    giveFocusBack(previous, previousIsTerminal);
    if (failure)
        return { raised.strategy, false, *failure };
    return { raised.strategy, true, std::nullopt };
}

// Returns the strategy that took effect, with a refusal when typing must not follow. An
// activateApp that fails is no refusal: it becomes frontmost, for which frontAfterRaising()
// demands the exact host process.
TerminalRouter::Raised TerminalRouter::raiseTerminal(
    const TerminalTarget& target, TerminalRouteStrategy strategy, const std::optional<QString>& bundle)
{
    switch (strategy) {
    case TerminalRouteStrategy::terminalApp:
        return raiseTerminalTab(target, bundle);
    case TerminalRouteStrategy::iterm:
        return raiseITermSession(target);
    case TerminalRouteStrategy::activateApp:
        if (bundle && (m_dryRun || activateByBundleID(*bundle)))
            return { TerminalRouteStrategy::activateApp, std::nullopt };
        return { TerminalRouteStrategy::frontmost, std::nullopt };
    case TerminalRouteStrategy::frontmost:
    // focusAndType() never chooses tmux; the case keeps the switch complete.
    case TerminalRouteStrategy::tmux:
        break;
    }
    return { TerminalRouteStrategy::frontmost, std::nullopt };
}

// Selects the tab of the target's tty; when the script cannot, the application is raised and its front tab must be
// the target's.
TerminalRouter::Raised TerminalRouter::raiseTerminalTab(
    const TerminalTarget& target, const std::optional<QString>& bundle)
{
    const auto refused = [](const QString& detail) { return Raised { TerminalRouteStrategy::terminalApp, detail }; };
    if (!target.tty) {
        qv::log(QStringLiteral("router: nessun tty per la sessione Terminal — non batto"));
        return refused(QStringLiteral("tty assente"));
    }
    const QString tty = *target.tty;
    const auto outcome = runAppleScript(TerminalScripts::terminalTabScript(tty));
    // A script that ran out of time ends the attempt without asking for the front tab, which would
    // mean another script and another wait.
    if (outcome.kind == AppleScriptRunner::Outcome::Kind::timeout)
        return refused(QStringLiteral("AppleScript timeout"));
    if (outcome.result == QStringLiteral("ok")) {
        qv::log(QStringLiteral("router: scheda tty=") + tty + QStringLiteral(" trovata e portata davanti"));
        return { TerminalRouteStrategy::terminalApp, std::nullopt };
    }
    qv::log(QStringLiteral("router: scheda tty=") + tty + QStringLiteral(" non selezionata (") + outcome.description()
        + QStringLiteral(") — verifico la scheda davanti"));
    if (!m_dryRun && bundle)
        activateByBundleID(*bundle);
    const auto front = runAppleScript(TerminalScripts::frontTabScript());
    // Only the front tab's tty is normalized, so the target must carry the full form to match: an
    // answer of "ttys003" equals a target of "/dev/ttys003". A timeout or an unreadable answer
    // leaves it empty, which matches no tty.
    const auto frontTTY
        = front.kind == AppleScriptRunner::Outcome::Kind::timeout ? std::nullopt : normalizeTTY(front.result);
    if (frontTTY == tty) {
        qv::log(QStringLiteral("router: scheda davanti tty=") + *frontTTY + QStringLiteral(" combacia — batto"));
        // Reported as activateApp because the script did not select the tab; the right one was
        // already in front of the raised application.
        return { TerminalRouteStrategy::activateApp, std::nullopt };
    }
    qv::log(QStringLiteral("router: scheda davanti tty=") + frontTTY.value_or(kNone) + QStringLiteral(" ≠ target tty=")
        + tty + QStringLiteral(" — non batto"));
    return refused(QStringLiteral("scheda tty non combacia"));
}

// Stricter than the tty route: a session that can't be selected is refused, with no look at what
// is in front.
TerminalRouter::Raised TerminalRouter::raiseITermSession(const TerminalTarget& target)
{
    const auto id = iTermSessionUUID(target);
    // Stays empty when the target has no usable session id, and the log line then prints nil in
    // place of a script outcome.
    std::optional<AppleScriptRunner::Outcome> outcome;
    if (id) {
        outcome = runAppleScript(TerminalScripts::itermSessionScript(*id));
        if (outcome->kind == AppleScriptRunner::Outcome::Kind::timeout)
            return { TerminalRouteStrategy::iterm, QStringLiteral("AppleScript timeout") };
        if (outcome->result == QStringLiteral("ok")) {
            qv::log(QStringLiteral("router: sessione iTerm ") + *id + QStringLiteral(" trovata e portata davanti"));
            return { TerminalRouteStrategy::iterm, std::nullopt };
        }
    }
    qv::log(QStringLiteral("router: sessione iTerm ") + id.value_or(kNone) + QStringLiteral(" non selezionata (")
        + (outcome ? outcome->description() : QStringLiteral("nil")) + QStringLiteral(") — non batto"));
    return { TerminalRouteStrategy::iterm, QStringLiteral("sessione iTerm non trovata") };
}

// Last check before keys are sent. The frontmost route compares process ids, the others compare
// application identifiers and allow time for the focus to arrive.
TerminalRouter::Front TerminalRouter::frontAfterRaising(
    const TerminalTarget& target, TerminalRouteStrategy strategy, const std::optional<QString>& bundle)
{
    if (strategy == TerminalRouteStrategy::frontmost) {
        // Whatever is in front must be verified to be the agent's terminal before a key goes
        // there: the application found from the agent's process tree is raised when it is not in
        // front, and typing waits until it is.
        const auto host = hostApp(target);
        auto app = onMainSync([this] { return desktop()->frontmostApplication(); });
        // The front application is read again only when raising succeeded. If it failed, the old
        // value stays and the comparison below refuses.
        if (host && (!app || app->pid != host->pid) && activateHostApp(host->bundleID, host->pid, false))
            app = onMainSync([this] { return desktop()->frontmostApplication(); });
        const auto front = app ? app->bundleID : std::nullopt;
        // The pid is compared and not the identifier, since two instances of one terminal share
        // the identifier and only one holds the agent.
        if (!app || !host || app->pid != host->pid) {
            qv::log(QStringLiteral("router: davanti c'è ") + front.value_or(QStringLiteral("nessuno"))
                + QStringLiteral(", non il terminale dell'agente — non batto niente"));
            return { front, QStringLiteral("terminale non verificato") };
        }
        return { front, std::nullopt };
    }
    // Looks every 50 ms for up to 600 ms, as activation may take effect after the call returns.
    const auto front = waitForFrontmost(bundle, 600ms, 50ms);
    // waitForFrontmost() also returns on timeout, hence the second comparison. A missing or empty
    // bundle leaves nothing to compare and passes.
    const bool landed
        = !bundle || bundle->isEmpty() || (front && !front->isEmpty() && sameApplication(*front, *bundle));
    if (!landed) {
        qv::log(QStringLiteral("router: focus atteso ") + bundle.value_or(kNone) + QStringLiteral(", trovato ")
            + front.value_or(QStringLiteral("nessuno")) + QStringLiteral(" — non batto niente"));
        return { front, QStringLiteral("focus non arrivato") };
    }
    return { front, std::nullopt };
}

// Returns nullopt when all was posted. An empty line with submit set sends only Return, and a
// refusal at Return leaves the line already typed in the terminal.
std::optional<QString> TerminalRouter::typeByKeystrokes(
    const QString& line, bool submit, const std::optional<QString>& frontmost)
{
    auto desk = desktop();
    if (auto block = desk->injectionBlock(std::nullopt))
        return QStringLiteral("bloccato: ") + *block;
    if (!line.isEmpty())
        if (auto refused = desk->typeText(line, frontmost))
            return QStringLiteral("iniezione rifiutata: ") + *refused;
    if (submit) {
        // Keeps 120 ms between the text and Return.
        sleep(120ms);
        if (auto refused = desk->postKeyStroke(TerminalDesktop::Key::returnKey))
            return QStringLiteral("iniezione rifiutata: ") + *refused;
    }
    return std::nullopt;
}

// Follows the result convention of typeByKeystrokes(): nullopt when the key was posted, otherwise
// the reason.
std::optional<QString> TerminalRouter::escapeStep(const std::optional<QString>&)
{
    auto desk = desktop();
    if (auto block = desk->injectionBlock(std::nullopt))
        return QStringLiteral("bloccato: ") + *block;
    if (auto refused = desk->postKeyStroke(TerminalDesktop::Key::escape))
        return QStringLiteral("iniezione rifiutata: ") + *refused;
    return std::nullopt;
}

// ---- bringing to the front ----

std::optional<QString> TerminalRouter::bundleIDForPID(qint32 pid)
{
    // This program is never the host. Returning nothing makes the walk in hostApp() continue to
    // its parent.
    if (pid == qint32(QCoreApplication::applicationPid()))
        return std::nullopt;
    const auto app = desktop()->runningApplication(pid);
    if (!app || !app->regular || app->terminated)
        return std::nullopt;
    return app->bundleID;
}

// Finds the application the agent runs in by climbing its parents. If agent 4200 was started by
// shell 4100 and that by terminal 900, the first two have no regular application and the result is
// 900 with its identifier.
std::optional<TerminalRouter::HostApp> TerminalRouter::hostApp(const TerminalTarget& target)
{
    return onMainSync([this, &target]() -> std::optional<HostApp> {
        std::optional<qint32> host;
        if (target.hostPID) {
            const auto start = target.hostStart ? ProcessTable::processStartTime(*target.hostPID) : std::nullopt;
            // A pid can be reused after its process ends, so a recorded start time must agree to
            // within 0.001. Recorded 1000.5000 against 1000.5004 is accepted, against 1000.5020
            // not. A start time that can't be read drops the host, while a target without one is
            // taken at its word.
            if (!target.hostStart || (start && std::abs(*start - *target.hostStart) < 0.001))
                host = target.hostPID;
        }
        QList<qint32> candidates;
        // The agent's own chain comes first; the recorded host is a second start, useful when the
        // agent's parents no longer lead to an application.
        if (target.pid)
            candidates << *target.pid;
        if (host)
            candidates << *host;
        for (const qint32 candidate : candidates) {
            if (candidate <= 1)
                continue;
            // Started afresh for each candidate, so processes met on the first climb don't cut the
            // second short.
            std::set<qint32> visited;
            qint32 current = candidate;
            // At most 16 processes are examined per candidate. The climb also ends at pid 1, at a
            // process that is its own parent, or at one already visited, so a loop in the parents
            // can't hold the main thread.
            for (int step = 1; step <= 16; ++step) {
                const auto bundle = bundleIDForPID(current);
                if (bundle && !bundle->isEmpty())
                    return HostApp { current, *bundle };
                if (!visited.insert(current).second)
                    break;
                const auto parent = ProcessTable::parentPID(current);
                if (!parent || *parent <= 1 || *parent == current)
                    break;
                current = *parent;
            }
        }
        return std::nullopt;
    });
}

// True only when the application was seen in front afterwards. Given a pid, the wait is for that
// pid, even if the application was looked up by its identifier.
bool TerminalRouter::activateHostApp(const std::optional<QString>& bundleID, std::optional<qint32> pid, bool reopen)
{
    if (m_dryRun)
        return bundleID.has_value();
    // Reopening (asking a non-terminal application to show a window again) has no counterpart on
    // Linux: raising the application's windows is what activation does here.
    (void)reopen;
    const bool activated = onMainSync([this, &bundleID, pid] {
        std::optional<TerminalDesktop::Application> app;
        if (pid)
            app = desktop()->runningApplication(*pid);
        if (!app && bundleID)
            app = desktop()->runningApplication(*bundleID);
        if (!app || app->terminated)
            return false;
        // The answer of activate() is not used; waitUntilFrontmost() decides from what is really
        // in front.
        desktop()->activate(*app, true);
        return true;
    });
    return activated && waitUntilFrontmost(bundleID, pid);
}

// Looks up to 16 times, 50 ms apart, so it gives up after about 800 ms. A given pid is the only
// thing compared, and the identifier counts only without one.
bool TerminalRouter::waitUntilFrontmost(const std::optional<QString>& bundleID, std::optional<qint32> pid)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto front = onMainSync([this] { return desktop()->frontmostApplication(); });
        if (front) {
            if (pid) {
                if (front->pid == *pid)
                    return true;
            } else if (bundleID && front->bundleID && sameApplication(*front->bundleID, *bundleID)) {
                return true;
            }
        }
        sleep(50ms);
    }
    return false;
}

// Brings the terminal forward without typing, so the focus stays there and is not given back. The
// order is the exact tab or session, then the host process, then the application known for the
// program.
TerminalRouteResult TerminalRouter::focusTerminal(const TerminalTarget& target)
{
    // Looked up only outside a dry run, which therefore goes by the program's known application.
    const auto host = m_dryRun ? std::nullopt : hostApp(target);
    const auto strategy = chooseStrategy(target, false);
    const auto bundle = bundleForProgram(target.program);

    if (strategy == TerminalRouteStrategy::terminalApp || strategy == TerminalRouteStrategy::iterm) {
        setLastStrategy(strategy);
        if (strategy == TerminalRouteStrategy::terminalApp && target.tty) {
            const auto outcome = runAppleScript(TerminalScripts::terminalTabScript(*target.tty));
            // Whole outcomes are compared, so a timeout falls through to activating the
            // application. raiseTerminalTab() refuses in that case because keys would follow; here
            // the worst result is another tab in front.
            if (outcome == AppleScriptRunner::Outcome::done(QStringLiteral("ok"))) {
                qv::log(QStringLiteral("router: focus scheda Terminal tty=") + *target.tty);
                return { TerminalRouteStrategy::terminalApp, true, std::nullopt };
            }
        } else if (strategy == TerminalRouteStrategy::iterm) {
            if (const auto id = iTermSessionUUID(target)) {
                const auto outcome = runAppleScript(TerminalScripts::itermSessionScript(*id));
                if (outcome == AppleScriptRunner::Outcome::done(QStringLiteral("ok"))) {
                    qv::log(QStringLiteral("router: focus sessione iTerm ") + *id);
                    return { TerminalRouteStrategy::iterm, true, std::nullopt };
                }
            }
        }
        if (!bundle)
            return { TerminalRouteStrategy::frontmost, false, QStringLiteral("attivazione fallita") };
        if (m_dryRun)
            return { TerminalRouteStrategy::activateApp, true, std::nullopt };
        if (activateByBundleID(*bundle))
            return { TerminalRouteStrategy::activateApp, true, std::nullopt };
        return { TerminalRouteStrategy::frontmost, false, QStringLiteral("attivazione fallita") };
    }

    // The host process is preferred to the bundle, as its pid names the very instance the agent
    // runs in. If it can't be raised the call fails without trying the bundle.
    if (host) {
        setLastStrategy(TerminalRouteStrategy::activateApp);
        const bool ok = activateHostApp(host->bundleID, host->pid, true);
        qv::log(QStringLiteral("router: focus app ospite ") + host->bundleID + QStringLiteral(" pid=")
            + QString::number(host->pid) + QStringLiteral(" → ")
            + (ok ? QStringLiteral("ok") : QStringLiteral("fallito")));
        if (ok)
            return { TerminalRouteStrategy::activateApp, true, std::nullopt };
        return { TerminalRouteStrategy::activateApp, false, QStringLiteral("app ospite non attivata") };
    }

    // Reached without a host, where only the program name can lead to an application. An unknown
    // program leaves nothing to raise and fails.
    setLastStrategy(bundle ? TerminalRouteStrategy::activateApp : TerminalRouteStrategy::frontmost);
    if (!bundle)
        return { TerminalRouteStrategy::frontmost, false, QStringLiteral("nessun bundle") };
    if (m_dryRun)
        return { TerminalRouteStrategy::activateApp, true, std::nullopt };
    if (activateByBundleID(*bundle))
        return { TerminalRouteStrategy::activateApp, true, std::nullopt };
    return { TerminalRouteStrategy::frontmost, false, QStringLiteral("nessun bundle") };
}
