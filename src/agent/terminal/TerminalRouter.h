#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/AgentReplyTyper.h"
#include "agent/terminal/TerminalDesktop.h"
#include "agent/terminal/TerminalRouteResult.h"
#include "agent/terminal/TerminalTarget.h"
#include "agent/terminal/TerminalTyping.h"
#include "agent/terminal/TmuxScreenDriver.h"
#include "agent/terminal/WorkerPause.h"
#include "platform/AppleScriptRunner.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class UserDefaults;

// Reaches the terminal in which a coding agent runs: tmux panes directly, other terminals by
// bringing their window to the front and typing into it. Always a shared object (make()): its typing tasks, and
// the card's typer, hold it until they end, so whoever built it may let it go at any time.
class TerminalRouter final : public TerminalTyping, public std::enable_shared_from_this<TerminalRouter> {
    struct Made {
        explicit Made() = default;
    };

public:
    struct HostApp {
        qint32 pid = 0;
        QString bundleID;
        bool operator==(const HostApp&) const = default;
    };
    // A typing step: given the frontmost application's id, none on success or the failure text.
    using TypingStep = std::function<std::optional<QString>(const std::optional<QString>& frontmostBundleID)>;

    // pause: how the waits on the worker threads pause (none: the Null one, which sleeps and says so).
    // scripts: the desktop's script runner (none: the Null one, which runs none).
    // pathValue: the PATH searched for tmux (the process environment's when absent); then the
    // fallback folders (tmuxFallbackDirectories() when absent). defaults: the user's settings it follows (whether the
    // focus goes back after typing), which outlive it.
    [[nodiscard]] static std::shared_ptr<TerminalRouter> make(const UserDefaults& defaults,
        std::shared_ptr<TerminalDesktop> desktop, std::shared_ptr<WorkerPause> pause,
        std::shared_ptr<AppleScriptRunner> scripts = nullptr, std::optional<QString> pathValue = std::nullopt,
        std::optional<QStringList> fallbackDirectories = std::nullopt);
    // Without settings: the declared defaults (the focus goes back).
    [[nodiscard]] static std::shared_ptr<TerminalRouter> make(std::shared_ptr<TerminalDesktop> desktop,
        std::shared_ptr<WorkerPause> pause, std::shared_ptr<AppleScriptRunner> scripts = nullptr,
        std::optional<QString> pathValue = std::nullopt, std::optional<QStringList> fallbackDirectories = std::nullopt);
    // Only make() can call it.
    TerminalRouter(Made, const UserDefaults* defaults, std::shared_ptr<TerminalDesktop> desktop,
        std::shared_ptr<WorkerPause> pause, std::shared_ptr<AppleScriptRunner> scripts,
        std::optional<QString> pathValue, std::optional<QStringList> fallbackDirectories);
    Q_DISABLE_COPY_MOVE(TerminalRouter)


    [[nodiscard]] std::shared_ptr<TerminalDesktop> desktop() const;
    void setDryRun(bool on) { m_dryRun = on; }
    [[nodiscard]] bool dryRun() const { return m_dryRun; }
    // The latest routing decision, for log lines; written from whichever thread routes.
    [[nodiscard]] std::optional<TerminalRouteStrategy> lastStrategy() const;
    void setLastStrategy(TerminalRouteStrategy strategy);
    // Pauses of the reply typer and of the focus waits (tests shorten them).
    void setPacing(const AgentReplyTyper::Pacing& pacing) { m_pacing = pacing; }
    [[nodiscard]] const AgentReplyTyper::Pacing& pacing() const { return m_pacing; }
    [[nodiscard]] const WorkerPause& pause() const { return *m_pause; }

    // Choosing and locating.
    static TerminalRouteStrategy chooseStrategy(const TerminalTarget& target, bool tmuxAvailable);
    static std::optional<QString> bundleForProgram(const std::optional<QString>& program);
    // By the identity's terminal key ("terminal", "iterm", "kitty" …).
    static std::optional<QString> terminalBundleIDForKey(const QString& terminalKey);
    static std::optional<QString> iTermSessionUUID(const TerminalTarget& target);
    static std::optional<QString> normalizeTTY(const std::optional<QString>& tty);
    static std::optional<QString> findExecutableTmux(const std::optional<QString>& pathValue,
        const QStringList& fallbackDirectories, const std::function<bool(const QString&)>& isExecutableFile);
    static const QStringList& tmuxFallbackDirectories();
    // Looked up once; "not found" is remembered too.
    std::optional<QString> tmuxPath();

    // tmux screen driver and the clicked option.
    std::optional<TmuxScreenDriver> makeTmuxDriver(const TerminalTarget& target);
    bool selectOptionByClick(int index, const QStringList& options, AgentKind agent, const TerminalTarget& target,
        const AgentReplyTyper::IsCurrent& isCurrent);

    // Apple Events (none on Linux: the runner says the script did not run).
    AppleScriptRunner::Outcome runAppleScript(const QString& source);

    // Typing (synchronous bodies, and the asynchronous TerminalTyping operations).
    TerminalRouteResult typeText(const QString& text, bool submit, const TerminalTarget& target);
    TerminalRouteResult pressEscape(const TerminalTarget& target);
    void type(const QString& text, bool submit, const TerminalTarget& target, QObject* context,
        Completion completion) override;
    void sendEscape(const TerminalTarget& target, QObject* context, Completion completion) override;
    TerminalRouteResult focusAndType(const TerminalTarget& target, const TypingStep& step);
    static QString flatten(const QString& text);

    // Bringing to the front.
    TerminalRouteResult focusTerminal(const TerminalTarget& target);
    std::optional<HostApp> hostApp(const TerminalTarget& target);
    bool activateHostApp(const std::optional<QString>& bundleID, std::optional<qint32> pid, bool reopen);
    bool waitUntilFrontmost(const std::optional<QString>& bundleID, std::optional<qint32> pid);

    // The terminal applications (lower-case ids), which are never reopened and never given focus back from.
    static bool isTerminalBundle(const std::optional<QString>& bundleID);

private:
    // The terminal brought forward: the strategy it came to, or why nothing may be typed.
    struct Raised {
        TerminalRouteStrategy strategy;
        std::optional<QString> refusal;
    };
    // The application in front once the terminal was brought forward, or why it is not the terminal's.
    struct Front {
        std::optional<QString> bundleID;
        std::optional<QString> refusal;
    };
    Raised raiseTerminal(
        const TerminalTarget& target, TerminalRouteStrategy strategy, const std::optional<QString>& bundle);
    Raised raiseTerminalTab(const TerminalTarget& target, const std::optional<QString>& bundle);
    Raised raiseITermSession(const TerminalTarget& target);
    Front frontAfterRaising(
        const TerminalTarget& target, TerminalRouteStrategy strategy, const std::optional<QString>& bundle);
    std::optional<QString> frontmostBundleID();
    bool activateByBundleID(const QString& bundleID);
    std::optional<QString> bundleIDForPID(qint32 pid);
    std::optional<QString> waitForFrontmost(
        const std::optional<QString>& expected, std::chrono::milliseconds limit, std::chrono::milliseconds pause);
    void giveFocusBack(const std::optional<TerminalDesktop::Application>& previous, bool previousIsTerminal);
    std::optional<QString> typeByKeystrokes(const QString& line, bool submit, const std::optional<QString>& frontmost);
    std::optional<QString> escapeStep(const std::optional<QString>& frontmost);
    void sleep(std::chrono::milliseconds duration);
    template <class F> auto onMainSync(F fn) -> decltype(fn());

    mutable std::mutex m_lock; // guards m_desktop and m_lastStrategy
    const UserDefaults* m_defaults;
    std::shared_ptr<TerminalDesktop> m_desktop;
    const std::shared_ptr<AppleScriptRunner> m_scripts;
    std::optional<TerminalRouteStrategy> m_lastStrategy;
    std::atomic<bool> m_dryRun { false };
    std::mutex m_tmuxLock;
    std::optional<std::optional<QString>> m_cachedTmux;
    std::optional<QString> m_pathValue;
    bool m_pathFromEnvironment = true;
    QStringList m_fallbackDirectories;
    AgentReplyTyper::Pacing m_pacing;
    const std::shared_ptr<WorkerPause> m_pause;
};
