/*
 * Builds the recorder, the dictation shortcut, the session controller and the pipeline, and routes
 * input between them. Key edges from the global shortcut and the voice shortcut pass through the
 * key claims first, and those nobody claims reach the session; raw modifier, key and mouse events
 * come from the input monitor once it is installed. The session hands a finished run to the
 * pipeline through a callback, and the pipeline works back on that same session. All of it lives
 * in one heap block, whose address the lambdas capture, so construction order and member order
 * both matter.
 */
#include "app/wiring/PipelineCaptureControl.h"

#include "core/DeveloperModes.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/DelegateServices.h"
#include "app/wiring/ProgramDictationServices.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictationKeyClaims.h"
#include "dictation/HotKeyManager.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "platform/Clock.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "voiceagent/VoceAI.h"

#include <QThreadPool>

#include <array>
#include <utility>

// Member order carries the lifetimes: the recorder and the shortcut are built from `given`, so it
// is declared before them. On destruction the pipeline goes first, then the controller it points
// to, then the shortcut and the recorder.
struct PipelineCaptureControl::Parts {
    Parts(UserDefaults& store, Given handed)
        : defaults(store)
        , given(std::move(handed))
        , recorder(given.desktop.audioCapture, given.desktop.audioTools)
        , hotKey(HotKeyManager::dictationHotKeyId, given.desktop.hotKeys)
    {
    }
    UserDefaults& defaults;
    Given given;
    AudioRecorder recorder;
    HotKeyManager hotKey;
    // Set by the first installEventMonitors call and never cleared.
    bool monitorsInstalled = false;
    std::unique_ptr<DictationSessionController> controller;
    std::unique_ptr<DictationPipeline> pipeline;
    // Whether a real input event may reach the session: not while a developer mode drives the shortcut.
    [[nodiscard]] bool hearsRealInput() const { return !given.modes->drivesShortcut(); }
};

PipelineCaptureControl::PipelineCaptureControl(UserDefaults& defaults, const DelegateServices& services, Given given)
    : m_parts(std::make_unique<Parts>(defaults, std::move(given)))
{
    Parts* parts = m_parts.get();
    // Both fallbacks must be in place before anything below is wired: hearsRealInput and
    // shortcutChanged dereference these pointers without a check, and the session services receive
    // the claims object.
    if (!parts->given.modes)
        parts->given.modes = DeveloperModes::makeNull();
    if (!parts->given.keyClaims)
        parts->given.keyClaims = std::make_shared<DictationKeyClaims>();
    // Session and pipeline need each other, so the session comes first and its callback looks the
    // pipeline up at the moment of a run. A run that arrived before the pipeline existed would be
    // dropped.
    parts->controller = std::make_unique<DictationSessionController>(
        makeSessionServices(
            defaults, parts->recorder, services, parts->given.desktop, parts->given.keyClaims, sessionSignals()),
        Clock::system(), Scheduler::main(), defaults, [parts](const PipelineRun& run) {
            if (parts->pipeline)
                parts->pipeline->run(run);
        });
    // `sync` is dereferenced here and has no fallback, so the caller must supply it.
    connectSessionBroadcasts(*parts->controller, services, *parts->given.sync, sessionSignals());
    parts->pipeline = std::make_unique<DictationPipeline>(parts->controller.get(), parts->controller.get(),
        makePipelineServices(parts->recorder, parts->given.records, parts->given.sync, *services.agentObjects,
            services.textInjector, services.engineEnvironment),
        defaults);
    // Heard once, for the life of the parts: the shortcut, the voice-to-agent shortcut (which drives a dictation
    // as the shortcut does), the recorder past its limit and the home's bar.
    DictationSessionController* session = parts->controller.get();
    // The session is the context object of these connections, so they end when it is destroyed,
    // before the shortcut and the recorder go.
    QObject::connect(&parts->hotKey, &HotKeyManager::keyDown, session, [this] { shortcutChanged(true); });
    QObject::connect(&parts->hotKey, &HotKeyManager::keyUp, session, [this] { shortcutChanged(false); });
    // The voice agent is optional; without it only the dictation shortcut drives shortcutChanged.
    if (const std::shared_ptr<VoceAI>& voice = services.agentObjects->voice) {
        QObject::connect(voice.get(), &VoceAI::shortcutPressed, session, [this] { shortcutChanged(true); });
        QObject::connect(voice.get(), &VoceAI::shortcutReleased, session, [this] { shortcutChanged(false); });
    }
    QObject::connect(&parts->recorder, &AudioRecorder::maxDurationReached, session,
        [session] { session->finishCapture(); });
    QObject::connect(services.home.get(), &HomeControl::dictateRequested, session,
        [session] { session->dictateFromOverlay(); });
}

PipelineCaptureControl::~PipelineCaptureControl() = default;

void PipelineCaptureControl::shortcutChanged(bool down)
{
    // Press and release are both offered, so whoever claims the shortcut can follow the whole
    // gesture. A claimed edge stops here and the session never hears of it.
    if (m_parts->given.keyClaims->offer(down))
        return;
    if (down)
        m_parts->controller->hotkeyPressed(m_parts->given.desktop.hotKeys->desktopTellsBounces());
    else
        m_parts->controller->hotkeyReleased();
}

const PipelineCaptureControl::Given& PipelineCaptureControl::given() const
{
    return m_parts->given;
}

SlotInventory PipelineCaptureControl::slotInventory() const
{
    return SlotInventory("PipelineCaptureControl")
        .nested("hotKey", m_parts->hotKey.slotInventory())
        .nested("recorder", m_parts->recorder.slotInventory());
}

DictationSessionController* PipelineCaptureControl::session() const
{
    return m_parts->controller.get();
}

DictationPipeline* PipelineCaptureControl::pipeline() const
{
    return m_parts->pipeline.get();
}

AudioRecorder& PipelineCaptureControl::recorder() const
{
    return m_parts->recorder;
}

// The task captures only the number, so it does not depend on this object's lifetime.
void PipelineCaptureControl::purgeTempRecordings(int maxAgeSeconds)
{
    // A folder of many old clips takes time to walk: never on the main thread during the launch.
    QThreadPool::globalInstance()->start([maxAgeSeconds] { AudioRecorder::purgeTempRecordings(maxAgeSeconds); });
}

// Through the session's recorder port, over the output mute the start handed it: the one the dictations mute.
void PipelineCaptureControl::restoreOutputAfterCrash()
{
    m_parts->controller->services().recorder->restoreOutputAfterCrash();
}

void PipelineCaptureControl::warmUpRecorder()
{
    AudioRecorder* recorder = &m_parts->recorder;
    QThreadPool::globalInstance()->start([recorder] { recorder->warmUpEngine(); });
}

float PipelineCaptureControl::recorderLevel() const
{
    return m_parts->recorder.meterLevel();
}

// Tells two failures apart: `unavailable` when the desktop offers no global shortcuts, so
// registration is not even tried, and `taken` when the registration itself fails.
CaptureControl::HotKeyInstall PipelineCaptureControl::installHotKey()
{
    // Without global shortcuts (Wayland, no X server) there is nothing to register.
    if (!m_parts->given.desktop.hotKeys->isAvailable())
        return HotKeyInstall::unavailable;
    return m_parts->hotKey.installHotKey() ? HotKeyInstall::installed : HotKeyInstall::taken;
}

QString PipelineCaptureControl::hotKeyUnavailableReason() const
{
    return m_parts->given.desktop.hotKeys->unavailableReason();
}

QString PipelineCaptureControl::hotKeyLabel() const
{
    return HotKeyManager::currentHotKey(appLanguage(m_parts->defaults)).label;
}

void PipelineCaptureControl::installEventMonitors()
{
    // The flag is swapped before connecting, so a second call does nothing; connecting twice would
    // deliver each event twice to the session.
    if (std::exchange(m_parts->monitorsInstalled, true))
        return;
    InputMonitor* monitor = m_parts->given.desktop.input.get();
    Parts* parts = m_parts.get();
    DictationSessionController* session = parts->controller.get();
    QObject::connect(monitor, &InputMonitor::modifiersChanged, session, [parts](quint64 flags, bool synthetic) {
        if (synthetic || !parts->hearsRealInput())
            return;
        // Only these five modifiers count, so any other bit in `flags` cannot spoil the exact
        // comparison below. Option alone is a bare press; Option with Shift reports Option as
        // held; Shift alone, or nothing, reports it as released.
        const quint64 masked = flags
            & (KeyTable::flagShift | KeyTable::flagControl | KeyTable::flagOption | KeyTable::flagCommand
                | KeyTable::flagFunction);
        if (masked == KeyTable::flagOption)
            parts->controller->bareOptionPressed();
        else
            parts->controller->optionChanged((masked & KeyTable::flagOption) != 0);
    });
    QObject::connect(monitor, &InputMonitor::keyDown, session,
        [parts](int macKeyCode, quint64, bool isRepeat, bool synthetic) {
            // Unlike the modifier handler, this one lets synthetic keys through and leaves the
            // decision to the session, which gets the flag.
            if (!parts->hearsRealInput())
                return;
            // Read on each key press, so a changed shortcut counts without reinstalling the
            // monitors.
            const auto current = HotKeyManager::currentHotKey();
            // Only a shortcut whose sole modifier is Option can match. The sign check comes before
            // the cast because -1 would turn into 65535, which could pass for a key code.
            const bool isHotkeyKey = current.modifiers == KeyTable::carbonOption && macKeyCode >= 0
                && quint16(macKeyCode) == quint16(current.keyCode);
            parts->controller->handleKeyDown(isHotkeyKey, isRepeat, synthetic);
        });
    QObject::connect(monitor, &InputMonitor::mouseDown, session, [parts](int) {
        if (parts->hearsRealInput())
            parts->controller->handleMouseDown(false);
    });
    // Started after the handlers are connected, so no early event is missed. A failure is only
    // logged; the connections stay.
    if (!monitor->start())
        qv::log(QStringLiteral("hotkey: monitor globali non disponibili (") + monitor->unavailableReason()
            + QStringLiteral(")"));
}

// Goes straight to the session, without offering the press to the key claims as shortcutChanged
// does.
void PipelineCaptureControl::hotkeyPressed()
{
    m_parts->controller->hotkeyPressed(m_parts->given.desktop.hotKeys->desktopTellsBounces());
}

void PipelineCaptureControl::hotkeyReleased()
{
    m_parts->controller->hotkeyReleased();
}

void PipelineCaptureControl::bareOptionPressed()
{
    m_parts->controller->bareOptionPressed();
}

// The send methods call the session directly, past the hearsRealInput check, so they work even
// while a developer mode drives the shortcut.
void PipelineCaptureControl::sendBarePress()
{
    bareOptionPressed();
}

void PipelineCaptureControl::sendBareRelease()
{
    m_parts->controller->optionChanged(false);
}

void PipelineCaptureControl::sendOtherKey()
{
    // Neither the shortcut's key, nor a repeat, nor synthetic: the session sees an ordinary key
    // press.
    m_parts->controller->handleKeyDown(false, false, false);
}

// Plays the release in a fixed order, the shortcut's key first and Option after it.
void PipelineCaptureControl::sendHotkeyUpThenBareRelease()
{
    hotkeyReleased();
    sendBareRelease();
}

// Words must match exactly, case included: "stop" reaches the session and its answer is returned,
// while "Stop" falls through to the unknown-command text and changes nothing.
std::optional<QString> PipelineCaptureControl::remoteDictation(const QString& command)
{
    using Command = DictationSessionController::RemoteCommand;
    static const std::array<std::pair<const char*, Command>, 4> kCommands { {
        { "start", Command::start },
        { "stop", Command::stop },
        { "toggle", Command::toggle },
        { "cancel", Command::cancel },
    } };
    for (const auto& [word, value] : kCommands) {
        if (command != QLatin1String(word))
            continue;
        qv::log(QStringLiteral("dettatura: comando esterno ") + command);
        return m_parts->controller->remoteCommand(value);
    }
    return QStringLiteral("unknown command: ") + command;
}

void PipelineCaptureControl::forgetPauseNotice()
{
    m_parts->controller->forgetPauseNotice();
}

void PipelineCaptureControl::stopForGlobalSwitchOff()
{
    m_parts->controller->stopForGlobalSwitchOff();
}
