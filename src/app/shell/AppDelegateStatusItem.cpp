#include "app/shell/AppDelegate.h"

#include "app/shell/GlobalDictationSwitch.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/StatusIconModel.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenuModel.h"
#include "app/shell/UnaskedNotice.h"
#include "core/Localization.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace std::chrono_literals;

// The status item: its menu and what its items do, its icon, the warnings in its tooltip and the alert about a
// taken dictation shortcut.

void AppDelegate::buildStatusMenu()
{
    if (!m_statusItem)
        return;
    QPointer<AppDelegate> weak(this);
    m_statusItem->rebuildMenu([weak] { return weak ? weak->statusMenuEntries() : std::vector<MenuEntry> {}; },
        [weak](MenuAction action, const QVariant& payload) {
            if (weak)
                weak->perform(action, payload);
        });
}

std::vector<MenuEntry> AppDelegate::statusMenuEntries() const
{
    StatusMenuModel::Inputs inputs;
    inputs.lastFinalText = m_services.history->lastFinalText();
    inputs.microphones = m_services.microphones->inputDevices();
    inputs.defaultMicrophone = m_services.microphones->defaultInputId();
    inputs.availableUpdateVersion = m_services.updater->availableVersion();
    if (const auto download = m_services.updater->download()) {
        inputs.downloadingVersion = download->version;
        inputs.downloadPercent = download->percent;
    }
    inputs.dictationLanguage = ShellSettings::dictationLanguage(m_defaults);
    inputs.administrator = m_services.account->signedInAsAdministrator();
    return StatusMenuModel::entries(inputs, &ShellSettings::translate);
}

void AppDelegate::perform(MenuAction action, const QVariant& payload)
{
    switch (action) {
    case MenuAction::none:
        break;
    case MenuAction::openMainWindow:
        openMainWindow();
        break;
    case MenuAction::checkForUpdates:
        checkForUpdatesFromMenu();
        break;
    case MenuAction::pasteLastTranscript:
        pasteLastTranscript();
        break;
    case MenuAction::openShortcuts:
        openShortcuts();
        break;
    case MenuAction::selectMic:
        selectMic(payload);
        break;
    case MenuAction::selectLanguage:
        selectLanguage(payload);
        break;
    case MenuAction::openHelpCenter:
        openHelpCenter();
        break;
    case MenuAction::talkToSupport:
        talkToSupport();
        break;
    case MenuAction::openFeedback:
        openFeedbackAction();
        break;
    case MenuAction::installUpdate:
        installUpdate();
        break;
    case MenuAction::openAdminDashboard:
        openAdminDashboard();
        break;
    case MenuAction::quit:
        QCoreApplication::quit();
        break;
    case MenuAction::openSettings:
        openSettings();
        break;
    case MenuAction::hide:
        hideProgramWindows();
        break;
    case MenuAction::undo:
        sendToFocusedWidget("undo");
        break;
    case MenuAction::redo:
        sendToFocusedWidget("redo");
        break;
    case MenuAction::cut:
        sendToFocusedWidget("cut");
        break;
    case MenuAction::copy:
        sendToFocusedWidget("copy");
        break;
    case MenuAction::paste:
        sendToFocusedWidget("paste");
        break;
    case MenuAction::selectAll:
        sendToFocusedWidget("selectAll");
        break;
    case MenuAction::close:
        // The program's windows are kept when they close: a window opener shows the same one again.
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        break;
    case MenuAction::minimize:
        if (QWidget* window = QApplication::activeWindow())
            window->showMinimized();
        break;
    case MenuAction::zoom:
        if (QWidget* window = QApplication::activeWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
    }
}

void AppDelegate::setGlobalDictationEnabled(bool enabled)
{
    if (GlobalDictationSwitch(m_services.capture, m_services.engines, m_services.sounds, m_pipelineQueue, m_defaults)
            .set(enabled))
        updateStatusIcon();
}

void AppDelegate::toggleDictationEnabled()
{
    setGlobalDictationEnabled(!ShellSettings::dictationEnabled(m_defaults));
}

void AppDelegate::updateStatusIcon()
{
    if (m_statusItem)
        m_statusItem->setIcon(StatusIconModel::forState(m_state, ShellSettings::dictationEnabled(m_defaults)));
}

void AppDelegate::showStatusWarning(const QString& title, const QString& message, WarningReach reach)
{
    qv::log(title + QStringLiteral(": ") + message);
    // Without a tray the tooltip reaches nobody: the desktop's notification carries the message instead.
    if (reach == WarningReach::notificationToo) {
        m_services.notifications->show(QStringLiteral("Quenvale"), message);
        // A dictation that goes through does not answer it: it stays until a newer message replaces it.
        m_warningNotified = false;
    } else if (!m_statusItem || !m_statusItem->isShownInTray()) {
        m_services.notifications->show(QStringLiteral("Quenvale"), message);
        m_warningNotified = true;
    }
    if (!m_statusItem)
        return;
    // 120 characters as the user counts them: cutting UTF-16 units could split an emoji or an accent.
    m_statusItem->setToolTip(QStringLiteral("⚠️ ") + message.left(Text::utf16OffsetOfGrapheme(message, 120)));
    // Each warning keeps its own 8 s: an older warning's timer leaves a newer warning alone.
    const quint64 token = ++m_warningToken;
    QPointer<AppDelegate> weak(this);
    m_scheduler.schedule(8s, [weak, token] {
        if (weak && weak->m_warningToken == token && weak->m_state == State::idle && weak->m_statusItem)
            weak->m_statusItem->setToolTip(QString());
    });
}

void AppDelegate::withdrawStatusWarning()
{
    ++m_warningToken;
    if (m_statusItem && m_state == State::idle)
        m_statusItem->setToolTip(QString());
    if (std::exchange(m_warningNotified, false)) {
        qv::log(QStringLiteral("notifiche: avviso ritirato (la causa non c'è più)"));
        m_services.notifications->withdraw();
    }
}

void AppDelegate::showShortcutConflict()
{
    const QString label = m_services.capture->hotKeyLabel();
    qv::log(QStringLiteral("hotkey: scorciatoia ") + label + QStringLiteral(" già in uso"));
    // Not modal: the launch goes on (key monitors, engines) while the alert waits, and a quit meanwhile
    // finds nothing half-started. A later conflict replaces the alert still on screen.
    if (m_conflictAlert)
        m_conflictAlert->close();
    QPointer<AppDelegate> weak(this);
    m_conflictAlert = UnaskedNotice::present(QStringLiteral("qvShortcutConflictAlert"),
        translate(QStringLiteral("Scorciatoia ") + label + QStringLiteral(" già in uso"),
            QStringLiteral("Shortcut ") + label + QStringLiteral(" is already in use")),
        translate(QStringLiteral("Un'altra app sta usando ") + label
                + QStringLiteral(". Scegli un'altra scorciatoia nelle Impostazioni di Quenvale, o libera quella "
                                 "attuale nell'altra app."),
            QStringLiteral("Another app is using ") + label
                + QStringLiteral(
                    ". Pick a different shortcut in Quenvale's Settings, or free up this one in the other app.")),
        { translate(QStringLiteral("Apri Impostazioni"), QStringLiteral("Open Settings")),
            translate(QStringLiteral("Più tardi"), QStringLiteral("Later")) },
        [weak](int answer) {
            if (weak && answer == 0)
                weak->m_services.windows->showSettings(QString());
        });
}

void AppDelegate::reinstallHotKey()
{
    installDictationHotKey();
}

void AppDelegate::installDictationHotKey()
{
    switch (m_services.capture->installHotKey()) {
    case CaptureControl::HotKeyInstall::installed:
        return;
    case CaptureControl::HotKeyInstall::taken:
        showShortcutConflict();
        return;
    case CaptureControl::HotKeyInstall::unavailable:
        // Not a conflict: this desktop gives no program global shortcuts. Said once, in the tooltip and the log:
        // the platform's own reason goes to the log, the user reads what to do in the interface language.
        qv::log(QStringLiteral("hotkey: scorciatoie globali non disponibili (")
            + m_services.capture->hotKeyUnavailableReason() + QLatin1Char(')'));
        showStatusWarning(QStringLiteral("hotkey"),
            translate(
                QStringLiteral("Scorciatoia di dettatura non disponibile qui: assegna «quenvale --dictation toggle» "
                               "nelle impostazioni tastiera."),
                QStringLiteral("Dictation shortcut unavailable on this desktop: bind “quenvale --dictation toggle” in "
                               "its keyboard settings.")));
        return;
    }
}

void AppDelegate::openShortcuts()
{
    m_services.windows->showSettings(QStringLiteral("general"));
}

void AppDelegate::talkToSupport()
{
    m_services.windows->showMainWindow();
    m_services.windows->setAssistantOpen(true);
}
