#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/terminal/TerminalRouteResult.h"
#include "agent/terminal/TerminalTarget.h"
#include "core/SlotInventory.h"
#include "voiceagent/StructureContext.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AgentSessionSource;
class AgentSessionStore;
class AgentTerminalKeys;
class Clipboard;
class EngineEnvironment;
class GlobalHotKeys;
class HotKeyManager;
class Injector;
class InstructionStructurer;
class Scheduler;
class ScreenContextSource;
class TerminalRouter;
class UserDefaults;

// The delivery plan of one dictation: to an agent session (with its screen context and terminal) or off.
struct VoceAIPlan {
    std::optional<QString> sessionID; // none: off
    StructureContext context;
    std::optional<TerminalTarget> target;
    std::optional<QString> label;
    bool operator==(const VoceAIPlan&) const = default;
    [[nodiscard]] bool isOff() const { return !sessionID.has_value(); }
    [[nodiscard]] static VoceAIPlan off();
};

enum class AgentVoiceCommand { stop, continueCommand, next, submit };
// A whole spoken phrase that is an agent command; none for anything else.
[[nodiscard]] std::optional<AgentVoiceCommand> agentVoiceCommand(const QString& text);
// The reason a prompt is destructive (its shell command rules), none when it is not.
[[nodiscard]] std::optional<QString> destructivePromptReason(const QString& prompt);

// The voice-to-agent shortcut's key from the stored defaults (Space with Command and Option when
// either is absent or out of range) and its label.
struct VoceAIKey {
    quint32 keyCode = 49;
    quint32 modifiers = 0x900;
    QString label;
    [[nodiscard]] static VoceAIKey fromDefaults(const UserDefaults& defaults);
    [[nodiscard]] static QString labelFor(quint32 keyCode, quint32 modifiers);
};

// The voice-to-agent controller: a second shortcut that starts an ordinary dictation armed for the
// coding agent whose session was active last; at its end a frozen plan carries the screen context
// and the terminal to the delivery, which runs on the pipeline queue. Main thread, but deliver().
class VoceAI final : public QObject {
    Q_OBJECT
public:
    // Its roles (an empty one gets its Null), and the threads it runs on, which tests run at once.
    struct Dependencies {
        std::shared_ptr<AgentSessionSource> sessions;
        std::shared_ptr<AgentTerminalKeys> terminal;
        // The delivery waits for it at most structureWait.
        std::shared_ptr<InstructionStructurer> structurer;
        std::shared_ptr<ScreenContextSource> screen;
        std::shared_ptr<Clipboard> clipboard; // written on the main thread
        std::shared_ptr<GlobalHotKeys> hotKeys; // where its shortcut is registered
        Scheduler* mainThread = nullptr; // where the signals are told and the clipboard written
        UserDefaults* defaults = nullptr; // where its switch and its shortcut are read (none: it takes no shortcut)
        std::shared_ptr<Scheduler> background; // the screen's reading and the structuring, which block
        std::chrono::milliseconds structureWait { 20000 };
        // Every role and seam, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };
    // Over the given session store and terminal router (the program's agent objects', which outlive the controller),
    // the program's injector (whose facilities the screen is read through), the desktop's clipboard and its global
    // shortcuts; the structuring's local model runs in the engines' environment given. Its shortcut is read from the
    // given settings store; the given main scheduler is its main thread.
    [[nodiscard]] static Dependencies production(const AgentSessionStore& sessions, TerminalRouter& router,
        std::shared_ptr<const Injector> injector, std::shared_ptr<Clipboard> clipboard,
        std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<const EngineEnvironment> engines,
        UserDefaults& defaults, Scheduler& mainThread);

    // The program's start builds one over production() and hands it to agent mode and the dictation road.
    explicit VoceAI(Dependencies dependencies);
    ~VoceAI() override;
    // The roles it holds, a Null one counted as empty, and whether its shortcut's press and release are heard.
    [[nodiscard]] SlotInventory slotInventory() const;
    [[nodiscard]] const Dependencies& dependencies() const { return m_dependencies; }

    // Takes its shortcut, when the setting allows; a press arms the controller, then tells shortcutPressed.
    void start();
    void stop();
    void arm(); // the shortcut's key-down, before it tells shortcutPressed
    void beginCapture();
    [[nodiscard]] VoceAIPlan plan();
    void disarm();
    [[nodiscard]] bool isArmed() const { return m_armed; }
    [[nodiscard]] bool isRegistered() const;

    // The plan frozen for a session, taken once by the delivery (any thread).
    void keepPlan(const VoceAIPlan& plan);
    [[nodiscard]] std::optional<VoceAIPlan> takePlan(const QString& sessionID);

    // The text to type as usual, or none when handled here. Pipeline queue; blocks it.
    [[nodiscard]] std::optional<QString> deliver(const QString& text, const VoceAIPlan& plan);

    // The open session with the latest event; on equal times the first in the store wins.
    [[nodiscard]] static std::optional<AgentSessionStore::Session> mostRecentOpenSession(
        const QList<AgentSessionStore::Session>& sessions);

Q_SIGNALS:
    // A short notice for the user (no agent connected, a prompt to review, a failed delivery). Main thread.
    void hinted(const QString& message);
    // "Next" was spoken to the agent: the card should move on. Main thread.
    void nextRequested();
    // Its shortcut went down (after arming) or up: a dictation starts and ends as with the dictation shortcut.
    void shortcutPressed();
    void shortcutReleased();

private:
    std::optional<AgentSessionStore::Session> targetSession(bool armed) const;
    void hint(const QString& message);
    void logRoute(const QString& label, const TerminalRouteResult& result);
    std::optional<QString> runStructure(const QString& text, const StructureContext& context);

    Dependencies m_dependencies;
    std::unique_ptr<HotKeyManager> m_hotKey;
    bool m_armed = false;
    std::shared_ptr<StructureContextBox> m_contextBox;
    std::mutex m_plansLock;
    QHash<QString, VoceAIPlan> m_plans;
};
