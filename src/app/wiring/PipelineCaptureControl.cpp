#include "app/wiring/PipelineCaptureControl.h"

#include "core/DeveloperModes.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/wiring/PipelineDelegateBridge.h"
#include "dictation/AudioRecorder.h"
#include "dictation/HotKeyManager.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"

#include <QPointer>

#include <array>
#include <utility>
#include <QThreadPool>

struct PipelineCaptureControl::Parts {
    AudioRecorder recorder { Facility<AudioCapture>::get(), Facility<AudioTools>::get() };
    HotKeyManager hotKey { HotKeyManager::dictationHotKeyId, Facility<GlobalHotKeys>::get() };
    std::shared_ptr<InputMonitor> monitor;
    std::unique_ptr<DictationSessionController> controller;
    std::unique_ptr<DictationPipeline> pipeline;
    std::shared_ptr<DictationRecords> records;
    // What the delegate does with the shortcut and a capture that ran too long, heard from the start.
    std::function<void()> keyDown;
    std::function<void()> keyUp;
    std::function<void()> maxDuration;
};

PipelineCaptureControl::PipelineCaptureControl(
    std::shared_ptr<SessionSyncWiring> sync, std::shared_ptr<DictationRecords> records)
    : m_sync(std::move(sync))
    , m_parts(std::make_unique<Parts>())
{
    m_parts->records = std::move(records);
    // Heard once, for the life of the parts; the delegate's handlers are routed through them.
    Parts* parts = m_parts.get();
    QObject::connect(&parts->hotKey, &HotKeyManager::keyDown, &parts->hotKey, [parts] {
        if (parts->keyDown)
            parts->keyDown();
    });
    QObject::connect(&parts->hotKey, &HotKeyManager::keyUp, &parts->hotKey, [parts] {
        if (parts->keyUp)
            parts->keyUp();
    });
    QObject::connect(&parts->recorder, &AudioRecorder::maxDurationReached, &parts->recorder, [parts] {
        if (parts->maxDuration)
            parts->maxDuration();
    });
}

PipelineCaptureControl::~PipelineCaptureControl() = default;

void PipelineCaptureControl::connectDelegate(AppDelegate& delegate)
{
    if (m_parts->controller)
        return;
    SessionServices services = makeSessionServices(m_parts->recorder, delegate);
    Parts* parts = m_parts.get();
    m_parts->controller = std::make_unique<DictationSessionController>(
        std::move(services), Clock::system(), Scheduler::main(), [parts](const PipelineRun& run) {
            if (parts->pipeline)
                parts->pipeline->run(run);
        });
    connectSessionBroadcasts(*m_parts->controller, delegate, *m_sync);
    m_parts->pipeline = std::make_unique<DictationPipeline>(m_parts->controller.get(), m_parts->controller.get(),
        makePipelineServices(m_parts->recorder, m_parts->records, m_sync, *delegate.services().agentObjects,
            delegate.services().textInjector, delegate.services().engineEnvironment));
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

void PipelineCaptureControl::purgeTempRecordings(int maxAgeSeconds)
{
    // A folder of many old clips takes time to walk: never on the main thread during the launch.
    QThreadPool::globalInstance()->start([maxAgeSeconds] { AudioRecorder::purgeTempRecordings(maxAgeSeconds); });
}

// Through the session's recorder port, over the output mute the start handed it: the one the dictations mute.
void PipelineCaptureControl::restoreOutputAfterCrash()
{
    if (!m_parts->controller) {
        qv::log(QStringLiteral("dettatura: sessione non collegata, muto di un'uscita imprevista non ripristinato"));
        return;
    }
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

void PipelineCaptureControl::setOnMaxDuration(std::function<void()> handler)
{
    m_parts->maxDuration = std::move(handler);
}

void PipelineCaptureControl::setHotKeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp)
{
    m_parts->keyDown = std::move(keyDown);
    m_parts->keyUp = std::move(keyUp);
}

CaptureControl::HotKeyInstall PipelineCaptureControl::installHotKey()
{
    // Without global shortcuts (Wayland, no X server) there is nothing to register.
    if (!Facility<GlobalHotKeys>::get()->isAvailable())
        return HotKeyInstall::unavailable;
    return m_parts->hotKey.installHotKey() ? HotKeyInstall::installed : HotKeyInstall::taken;
}

QString PipelineCaptureControl::hotKeyUnavailableReason() const
{
    return Facility<GlobalHotKeys>::get()->unavailableReason();
}

QString PipelineCaptureControl::hotKeyLabel() const
{
    return HotKeyManager::currentHotKey(appLanguage()).label;
}

void PipelineCaptureControl::installEventMonitors()
{
    if (m_parts->monitor)
        return;
    m_parts->monitor = Facility<InputMonitor>::get();
    InputMonitor* monitor = m_parts->monitor.get();
    Parts* parts = m_parts.get();
    QObject::connect(monitor, &InputMonitor::modifiersChanged, monitor, [parts](quint64 flags, bool synthetic) {
        if (synthetic || !parts->controller || DeveloperModes::current()->drivesShortcut())
            return;
        const quint64 masked = flags
            & (KeyTable::flagShift | KeyTable::flagControl | KeyTable::flagOption | KeyTable::flagCommand
                | KeyTable::flagFunction);
        if (masked == KeyTable::flagOption)
            parts->controller->bareOptionPressed();
        else
            parts->controller->optionChanged((masked & KeyTable::flagOption) != 0);
    });
    QObject::connect(monitor, &InputMonitor::keyDown, monitor,
        [parts](int macKeyCode, quint64, bool isRepeat, bool synthetic) {
            if (!parts->controller || DeveloperModes::current()->drivesShortcut())
                return;
            const auto current = HotKeyManager::currentHotKey();
            const bool isHotkeyKey = current.modifiers == KeyTable::carbonOption && macKeyCode >= 0
                && quint16(macKeyCode) == quint16(current.keyCode);
            parts->controller->handleKeyDown(isHotkeyKey, isRepeat, synthetic);
        });
    QObject::connect(monitor, &InputMonitor::mouseDown, monitor, [parts](int) {
        if (parts->controller && !DeveloperModes::current()->drivesShortcut())
            parts->controller->handleMouseDown(false);
    });
    if (!monitor->start())
        qv::log(QStringLiteral("hotkey: monitor globali non disponibili (") + monitor->unavailableReason()
            + QStringLiteral(")"));
}

void PipelineCaptureControl::hotkeyPressed()
{
    if (m_parts->controller)
        m_parts->controller->hotkeyPressed(Facility<GlobalHotKeys>::get()->desktopTellsBounces());
}

void PipelineCaptureControl::hotkeyReleased()
{
    if (m_parts->controller)
        m_parts->controller->hotkeyReleased();
}

void PipelineCaptureControl::bareOptionPressed()
{
    if (m_parts->controller)
        m_parts->controller->bareOptionPressed();
}

void PipelineCaptureControl::sendBarePress()
{
    bareOptionPressed();
}

void PipelineCaptureControl::sendBareRelease()
{
    if (m_parts->controller)
        m_parts->controller->optionChanged(false);
}

void PipelineCaptureControl::sendOtherKey()
{
    if (m_parts->controller)
        m_parts->controller->handleKeyDown(false, false, false);
}

void PipelineCaptureControl::sendHotkeyUpThenBareRelease()
{
    hotkeyReleased();
    sendBareRelease();
}

void PipelineCaptureControl::finishCaptureIfCapturing()
{
    if (m_parts->controller)
        m_parts->controller->finishCapture();
}

void PipelineCaptureControl::dictateFromOverlay()
{
    if (m_parts->controller)
        m_parts->controller->dictateFromOverlay();
}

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
        if (!m_parts->controller)
            return QStringLiteral("dictation is not wired in this program");
        return m_parts->controller->remoteCommand(value);
    }
    return QStringLiteral("unknown command: ") + command;
}

void PipelineCaptureControl::forgetPauseNotice()
{
    if (m_parts->controller)
        m_parts->controller->forgetPauseNotice();
}

void PipelineCaptureControl::stopForGlobalSwitchOff()
{
    if (m_parts->controller)
        m_parts->controller->stopForGlobalSwitchOff();
}
