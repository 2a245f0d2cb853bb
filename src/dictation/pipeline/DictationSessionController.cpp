/*
 * Turns key, mouse, overlay and remote events into recordings and hands each finished clip to the
 * pipeline queue. An event goes to the hotkey state machine, whose commands handleHotkeyCommand
 * carries out through beginCapture, finishCapture or cancelDictation. A start has two halves:
 * beginCapture checks the gate and starts the recorder, afterCaptureStart shows the result; for a
 * bare Alt press a timer separates them. The machine's session, m_capturing and m_pendingBareStart
 * therefore have to be kept in step, and resetGhostSession repairs a session that has neither of
 * the other two. finishCapture gathers what the run needs into a PipelineRun before it leaves this
 * object.
 */
#include "dictation/pipeline/DictationSessionController.h"

#include "core/SettingsKeys.h"

#include "core/Injector.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFile>

#include <array>

using Command = DictationHotkeyController::Command;
using Event = DictationHotkeyController::Event;

DictationSessionController::DictationSessionController(SessionServices services, Clock& clock, Scheduler& scheduler,
    UserDefaults& defaults, std::function<void(const PipelineRun&)> runPipeline, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_defaults(defaults)
    , m_runPipeline(std::move(runPipeline))
{
    // Empty slots get null services here, which is why the rest of the class calls its services
    // without checking them.
    const QStringList empty = m_services.fillEmptyWithNulls();
    if (!empty.isEmpty())
        qv::log(QStringLiteral("sessione: servizi non collegati, risposta neutra per: ")
            + empty.join(QStringLiteral(", ")));
}

DictationSessionController::~DictationSessionController()
{
    // Both timers are cancelled so that neither a late arming nor a late chime is left in the
    // scheduler; their callbacks also check a QPointer.
    clearPendingStart();
    cancelStartChime();
}

// Seconds of uptime, the time base of the state machine: 12500 ms gives 12.5. Durations and
// timestamps of a dictation use m_clock.now() instead, and the two must not be mixed.
double DictationSessionController::eventTime() const
{
    return double(m_clock.uptime().count()) / 1000.0;
}

// Event intake ------------------------------------------------------------------------------------

void DictationSessionController::bareOptionPressed()
{
    if (!readSetting(m_defaults, SettingsKeys::holdOptionToDictate) || m_services.shortcutRecording->recording())
        return;
    // Set before the event is handled, because a start happens inside that call and
    // logOptionLatency measures from this moment.
    m_optionEngagedAt = m_clock.now();
    resetGhostSession();
    handleHotkeyCommand(m_dictationController.handle(Event::bareOptionDown, eventTime()));
}

void DictationSessionController::optionChanged(bool optionHeldInChord)
{
    handleHotkeyCommand(m_dictationController.handle(
        optionHeldInChord ? Event::optionChordChanged : Event::optionReleased, eventTime()));
}

void DictationSessionController::handleKeyDown(bool isHotkeyKey, bool autoRepeat, bool synthetic)
{
    // Synthetic events and the injector's own typing are not the user's keys and must not steer a
    // session. Auto-repeat is one held key, already handled at its first press.
    if (synthetic || Injector::isTyping() || !m_dictationController.session() || autoRepeat)
        return;
    if (isHotkeyKey) {
        // Alt+Space with Alt already down as a bare press: the shortcut's key promotes the session.
        const auto commands = m_dictationController.handle(Event::hotkeyKeyDuringOption, eventTime());
        // No commands but a session now owned by the hotkey means the bare press was promoted.
        // commitPendingBareStart comes last in the condition because it acts: it shows the start
        // at once instead of waiting for the timer.
        if (commands.isEmpty() && m_dictationController.session()
            && m_dictationController.session()->origin == DictationHotkeyController::Origin::hotkey
            && commitPendingBareStart())
            qv::log(QStringLiteral("hotkey: ⌥Space promozione (tasto) → start"));
        handleHotkeyCommand(commands);
        return;
    }
    handleHotkeyCommand(m_dictationController.handle(Event::otherKeyDown, eventTime()));
}

void DictationSessionController::handleMouseDown(bool synthetic)
{
    if (synthetic || Injector::isTyping() || !m_dictationController.session())
        return;
    handleHotkeyCommand(m_dictationController.handle(Event::mouseDown, eventTime()));
}

void DictationSessionController::hotkeyPressed(bool fromDesktop)
{
    // The shortcut being recorded anew is a key press for the recorder, not a dictation.
    if (m_services.shortcutRecording->recording() && !m_dictationController.session()) {
        qv::log(QStringLiteral("hotkey: pressione ignorata, scorciatoia in registrazione"));
        return;
    }
    // With a session already open the earlier moment stays, so Alt followed by Space is measured
    // from the Alt press.
    if (!m_dictationController.session())
        m_optionEngagedAt = m_clock.now();
    resetGhostSession();
    const double now = eventTime();
    const auto commands = m_dictationController.handle(fromDesktop ? Event::commandDown : Event::hotkeyDown, now);
    // An empty answer has two meanings, told apart by the session: with one, the press promoted a
    // running bare start; without one, the press was ignored.
    if (commands.isEmpty() && m_dictationController.session()) {
        qv::log(commitPendingBareStart() ? QStringLiteral("hotkey: ⌥Space promozione → start")
                                         : QStringLiteral("hotkey: ⌥Space promozione"));
    } else if (commands.isEmpty()) {
        // A press this soon after a stop is taken for the same hand's bounce; said, so it is never
        // lost without a trace.
        const double sinceStop = now - m_dictationController.lastStopAt().value_or(now);
        // A press at 20.15 s after a stop at 20.00 s logs 150 ms; with no stop so far,
        // value_or(now) makes it 0.
        qv::log(QString::asprintf("hotkey: pressione ignorata, %.0f ms dopo lo stop", sinceStop * 1000));
    }
    handleHotkeyCommand(commands);
}

void DictationSessionController::hotkeyReleased()
{
    // Read before the event, since handling it may switch the session to hands-free; the
    // comparison below logs just that change.
    const bool wasHandsFree = m_dictationController.session() && m_dictationController.session()->handsFree;
    const auto commands = m_dictationController.handle(Event::hotkeyUp, eventTime());
    if (commands.isEmpty() && m_dictationController.session() && !wasHandsFree
        && m_dictationController.session()->handsFree)
        qv::log(QStringLiteral("hotkey: mani libere ON (dettatura resta attiva)"));
    handleHotkeyCommand(commands);
}

void DictationSessionController::dictateFromOverlay()
{
    if (m_capturing)
        return;
    // Press and release carry the same time, so the state machine sees a tap of zero length rather
    // than a held key.
    const double t = eventTime();
    handleHotkeyCommand(m_dictationController.handle(Event::hotkeyDown, t));
    handleHotkeyCommand(m_dictationController.handle(Event::hotkeyUp, t));
}

// Answers nothing when the command was carried out or there was nothing left to do, otherwise the
// message explaining the refusal.
std::optional<QString> DictationSessionController::remoteCommand(RemoteCommand command)
{
    // Indexed by the enum's value, so the words must stay in the order of RemoteCommand's
    // enumerators.
    static const std::array<QString, 4> words { QStringLiteral("start"), QStringLiteral("stop"),
        QStringLiteral("toggle"), QStringLiteral("cancel") };
    const QString& word = words[size_t(command)];
    if (m_services.gate->onboardingOwnsDictationKeys())
        return refuseRemote(word, QStringLiteral("li gestisce l'onboarding"),
            translate(QStringLiteral("La guida iniziale sta usando la dettatura: completala, poi riprova"),
                QStringLiteral("The setup guide is using dictation right now: finish it, then try again")),
            true);
    // Comes before active is worked out; a ghost session would otherwise count as a dictation in
    // progress.
    resetGhostSession();
    const bool active = m_dictationController.session() || m_capturing;
    switch (command) {
    case RemoteCommand::start:
        // A start during a dictation counts as done. Going on to the tap below could stop the
        // dictation instead.
        if (active) {
            qv::log(QStringLiteral("dettatura: comando esterno start, dettatura già in corso"));
            return std::nullopt;
        }
        break;
    case RemoteCommand::stop:
        // Not shown: a desktop binding stops on every release, also after a start that was refused and said so.
        if (!active)
            return refuseRemote(word, QStringLiteral("nessuna dettatura in corso"),
                translate(QStringLiteral("Nessuna dettatura da fermare"), QStringLiteral("No dictation to stop")), false);
        break;
    // Toggle needs no check: the tap below starts a dictation when none is active and ends one
    // that is.
    case RemoteCommand::toggle:
        break;
    case RemoteCommand::cancel:
        if (!active)
            return refuseRemote(word, QStringLiteral("nessuna dettatura in corso"),
                translate(QStringLiteral("Nessuna dettatura da annullare"), QStringLiteral("No dictation to cancel")),
                false);
        qv::log(QStringLiteral("dettatura: annullata da un comando esterno"));
        m_dictationController.reset();
        // Needed beside cancelDictation, which returns early when nothing is being captured and
        // would leave a waiting refusal to appear later.
        clearPendingStart();
        cancelDictation();
        return std::nullopt;
    }
    // A held session (the shortcut still down) becomes hands-free with the tap's release, and stops with the next.
    m_lastRefusal.clear();
    const double t = eventTime();
    // Commands are carried out before handleHotkeyCommand returns, so the flags tested next
    // already show whether the start succeeded.
    handleHotkeyCommand(m_dictationController.handle(Event::commandDown, t));
    handleHotkeyCommand(m_dictationController.handle(Event::hotkeyUp, t));
    if (!active && !m_capturing && !m_pendingBareStart) {
        // The gate's refusal has already told the user why.
        return refuseRemote(word, m_lastRefusal,
            translate(QStringLiteral("Dettatura non avviata: "), QStringLiteral("Dictation not started: "))
                + m_lastRefusal,
            false);
    }
    return std::nullopt;
}

// why goes to the log, message to the user and back to the caller, so remoteCommand can return
// this call directly.
QString DictationSessionController::refuseRemote(
    const QString& word, const QString& why, const QString& message, bool show)
{
    qv::log(QStringLiteral("dettatura: comando esterno %1 non eseguito (%2)").arg(word, why));
    if (show)
        m_services.ui->showStatusWarning(QStringLiteral("comando dettatura"), message);
    return message;
}

void DictationSessionController::resetGhostSession()
{
    // A session with neither a recording nor a waiting start has nothing behind it. Left in place,
    // it would make the next press count as part of a running dictation.
    if (m_dictationController.session() && !m_capturing && !m_pendingBareStart) {
        qv::log(QStringLiteral("hotkey: sessione fantasma nella macchina a stati — azzerata"));
        m_dictationController.reset();
    }
}

// Commands ----------------------------------------------------------------------------------------

void DictationSessionController::handleHotkeyCommand(const QList<Command>& commands)
{
    // The state machine has already handled the event by now, so dropping its commands can leave
    // it with a session and no recording; resetGhostSession clears that at a later press.
    if (m_services.gate->onboardingOwnsDictationKeys()) {
        qv::log(QStringLiteral("comandi dettatura ignorati: li gestisce l'onboarding"));
        return;
    }
    for (const Command& command : commands) {
        switch (command.kind) {
        case Command::Kind::start:
            if (command.startKind == DictationHotkeyController::StartKind::barePTT) {
                qv::log(QStringLiteral("hotkey: bare-option PTT start"));
                // Recording starts at once rather than after the delay, so the words spoken while
                // the press is still undecided are in the clip.
                const CaptureOutcome outcome = beginCapture();
                // An earlier timer has to go before the new outcome replaces the stored one, or it
                // would arm this start too soon.
                if (m_pendingBareStart)
                    m_scheduler.cancel(*m_pendingBareStart);
                m_pendingCaptureOutcome = outcome;
                // The recording has begun; only its arming (or the refusal's message) waits, so that
                // Alt used as an ordinary modifier shows nothing.
                const int delay = outcome.kind == CaptureKind::started ? bareArmingDelayMs : bareConfirmDelayMs;
                m_pendingBareStart = m_scheduler.schedule(std::chrono::milliseconds(delay),
                    [guard = QPointer<DictationSessionController>(this)] {
                        if (guard)
                            guard->armPendingBareStart();
                    });
            } else {
                qv::log(QStringLiteral("hotkey: hotkey PTT start"));
                // With a bare start waiting, the recorder is already running: its recording is
                // taken over, since another beginCapture would only answer busy.
                if (!commitPendingBareStart())
                    afterCaptureStart(beginCapture(), true);
            }
            break;
        case Command::Kind::stopAndTranscribe:
            // Released before the arming: the press was too short to count as a dictation, so the
            // clip is dropped and nothing is transcribed.
            if (m_pendingBareStart) {
                discardPendingBareStart();
                qv::log(QStringLiteral("hotkey: stop ma sessione non ancora avviata — scartata"));
            } else {
                qv::log(QStringLiteral("hotkey: stop → trascrivi"));
                finishCapture();
            }
            break;
        case Command::Kind::cancel:
            // Same split as for a stop: an unarmed start vanishes without sound or message, an
            // armed one goes through the visible cancel.
            if (m_pendingBareStart) {
                discardPendingBareStart();
                qv::log(QStringLiteral("hotkey: cancel (start annullato prima dell'arm)"));
            } else {
                qv::log(QStringLiteral("hotkey: cancel (sessione scartata)"));
                cancelDictation();
            }
            break;
        }
    }
}

void DictationSessionController::discardPendingBareStart()
{
    clearPendingStart();
    // A waiting start may also be a refusal, and then the recorder was never started. The state
    // and overlay are left alone because the start had not been shown yet.
    if (m_capturing) {
        m_capturing = false;
        stopAndDeleteClip();
    }
}

void DictationSessionController::armPendingBareStart()
{
    // The timer has fired, so there is nothing to cancel; the id is cleared first so that the code
    // called below no longer sees a waiting start.
    m_pendingBareStart.reset();
    const CaptureOutcome outcome = m_pendingCaptureOutcome.value_or(CaptureOutcome {});
    m_pendingCaptureOutcome.reset();
    // A bare press passes false, which gives it the delayed chime instead of the immediate one.
    afterCaptureStart(outcome, false);
}

// Does the timer's work early. Answers false when no start was waiting, which tells the caller to
// begin a capture of its own.
bool DictationSessionController::commitPendingBareStart()
{
    if (!m_pendingBareStart)
        return false;
    // Without this the timer would fire later and announce the same dictation a second time.
    m_scheduler.cancel(*m_pendingBareStart);
    m_pendingBareStart.reset();
    const CaptureOutcome outcome = m_pendingCaptureOutcome.value_or(CaptureOutcome {});
    m_pendingCaptureOutcome.reset();
    // Read before afterCaptureStart, because a refusal resets the state machine and the origin
    // would be lost.
    const bool fromHotkey = m_dictationController.session()
        && m_dictationController.session()->origin == DictationHotkeyController::Origin::hotkey;
    afterCaptureStart(outcome, fromHotkey);
    return true;
}

// Forgets the timer and its outcome but leaves the recorder running; a caller that also wants the
// clip gone has to stop it separately.
void DictationSessionController::clearPendingStart()
{
    if (m_pendingBareStart)
        m_scheduler.cancel(*m_pendingBareStart);
    m_pendingBareStart.reset();
    m_pendingCaptureOutcome.reset();
}

// The start gate ----------------------------------------------------------------------------------

DictationSessionController::CaptureOutcome DictationSessionController::beginCapture()
{
    // Covers a bare start that still waits as well, because m_capturing is set as soon as the
    // recorder runs.
    if (m_capturing) {
        qv::log(QStringLiteral("start ignorato: registrazione già in corso"));
        return {CaptureKind::busy, {}, {}, {}};
    }
    const std::chrono::milliseconds t0 = m_clock.uptime();
    // A refusal is only described here. Showing it is left to afterCaptureStart, so that Alt used
    // as a modifier does not bring up a card.
    auto denied = [](QString reason, DenialNotice notice, AudioRecorder::Error error = {}) {
        return CaptureOutcome {CaptureKind::denied, std::move(reason), notice, std::move(error)};
    };
    // The first check that fails decides the notice, so the order matters: a paused program
    // answers with the pause notice even when the login or the model is missing too.
    if (!readSetting(m_defaults, SettingsKeys::dictationEnabled)) {
        qv::log(QStringLiteral("dettatura sospesa: Quenvale è in pausa (toggle OFF) — start ignorato"));
        return denied(QStringLiteral("in pausa"), DenialNotice::pausedNotice);
    }
    if (m_services.gate->agentConnectPromptShowing()) {
        qv::log(QStringLiteral("dettatura rifiutata: riquadro di richiesta connessione a schermo"));
        return denied(QStringLiteral("richiesta di connessione a schermo"), DenialNotice::shakeAgentCard);
    }
    diagGuard(QStringLiteral("gate riquadro connessione"), t0);
    if (!m_services.gate->hasAuthToken())
        return denied(QStringLiteral("login richiesto"), DenialNotice::signInCard);
    if (!m_services.gate->welcomeShown()) {
        qv::log(QStringLiteral("prima pressione: riquadro di benvenuto invece della dettatura"));
        return denied(QStringLiteral("benvenuto"), DenialNotice::welcomeCard);
    }
    if (!m_services.gate->hasUsableASRModel())
        return denied(QStringLiteral("modello mancante"), DenialNotice::modelMissing);
    diagGuard(QStringLiteral("hasUsableModel"), t0);
    // Taken at the start and kept for the whole dictation, so switching windows while speaking
    // does not change the run's target.
    m_targetBundleID = m_services.gate->frontmostApplication();
    diagGuard(QStringLiteral("frontmostApplication"), t0);

    const std::chrono::milliseconds t1 = m_clock.uptime();
    // Comes after all the checks, so a refusal by the gate leaves the recorder untouched. If the
    // start itself fails, m_capturing is still false and there is no clip to stop.
    if (const auto error = m_services.recorder->startRecording()) {
        return denied(QStringLiteral("recorder in errore"), DenialNotice::recordingFailed, *error);
    }
    if (readSetting(m_defaults, SettingsKeys::debugMode)) {
        qv::log(QString::asprintf("DIAG startRecording: recorder.start +%.3fs", seconds(m_clock.uptime() - t1)));
        logOptionLatency(m_clock.now());
    }
    m_capturing = true;
    // Each recording gets a number of its own, which lets work for an earlier dictation be told
    // from the current one.
    ++m_pipelineToken;
    m_dictationStartedAt = m_clock.now();
    m_emailMode = false;
    // From here on the output is muted, so each way of ending the capture has to call
    // restoreOutput; finishCapture and stopAndDeleteClip both do.
    m_services.recorder->muteOutput();
    // Asked for now so that the cleaner can get ready while the user is still speaking.
    m_services.pipelineQueue->warmUpCleaner();
    diagGuard(QStringLiteral("fine beginCapture"), t0);
    return {CaptureKind::started, {}, {}, {}};
}

double DictationSessionController::seconds(std::chrono::milliseconds span)
{
    return double(span.count()) / 1000.0;
}

void DictationSessionController::diagGuard(const QString& checkpoint, std::chrono::milliseconds t0) const
{
    if (readSetting(m_defaults, SettingsKeys::debugMode))
        qv::log(QStringLiteral("DIAG guard %1 %2")
                    .arg(checkpoint, QString::asprintf("+%.3fs", seconds(m_clock.uptime() - t0))));
}

void DictationSessionController::logOptionLatency(const QDateTime& recorderStarted) const
{
    // The recorder has started when startRecording returns: its clock reading there is the microphone's start.
    if (!m_optionEngagedAt)
        return;
    const double ms = double(m_optionEngagedAt->msecsTo(recorderStarted));
    qv::log(QString::asprintf("DIAG latenza ⌥→microfono: %.0f ms (budget %.0f ms)", ms, optionLatencyBudgetMs)
        + (ms > optionLatencyBudgetMs ? QStringLiteral(" — SOPRA IL BUDGET") : QString()));
}

void DictationSessionController::showDenial(const CaptureOutcome& outcome)
{
    switch (outcome.notice) {
    case DenialNotice::pausedNotice:
        showPausedNotice();
        return;
    case DenialNotice::shakeAgentCard:
        m_services.ui->shakeAgentCard();
        return;
    case DenialNotice::signInCard:
        m_services.ui->showSignInCard();
        return;
    case DenialNotice::welcomeCard:
        m_services.ui->showWelcomeCard();
        return;
    case DenialNotice::modelMissing:
        showModelMissing();
        return;
    case DenialNotice::recordingFailed:
        showRecordingFailed(outcome.recorderError);
        return;
    }
}

// The second half of a start, run directly for the shortcut and after a delay for a bare press.
// Whatever the user sees or hears of a start comes from here.
void DictationSessionController::afterCaptureStart(const CaptureOutcome& outcome, bool fromHotkey)
{
    switch (outcome.kind) {
    // The running capture has been or will be announced by its own start, so this one must not
    // touch the state.
    case CaptureKind::busy:
        return;
    case CaptureKind::denied:
        showDenial(outcome);
        dictationNotStarted(outcome.reason);
        return;
    case CaptureKind::started:
        break;
    }
    // The outcome may be older than this call, so a capture that has ended since must not be shown
    // as recording.
    if (!m_capturing)
        return;
    // The card open at the start is noted first: the recording state's display depends on it.
    Q_EMIT dictationStarted(m_targetBundleID);
    setState(DictationState::recording);
    // The placeholder space only beside a caret indicator that is on (it shows where the text will go).
    if (const CaretIndicatorPlace place = m_services.ui->caretIndicatorPlace(); place != CaretIndicatorPlace::none)
        m_services.target->typePlaceholderSpace(place == CaretIndicatorPlace::pill);
    if (readSetting(m_defaults, SettingsKeys::overlayEnabled))
        m_services.ui->showDictating();
    playStartCue(fromHotkey);
    // Checked last and only as a warning: the dictation goes on.
    if (m_services.gate->secureInputEnabled()) {
        m_services.ui->showStatusWarning(QStringLiteral("Secure Input attivo all'avvio"),
            translate(QStringLiteral("Campo protetto: il testo dettato finirà negli appunti"),
                QStringLiteral("Protected field: the dictated text will go to your clipboard")));
    }
}

void DictationSessionController::playStartCue(bool fromHotkey)
{
    // A chime left from an earlier start must not sound in this one.
    cancelStartChime();
    // Records whether the start was heard; finishCapture and cancelDictation play their closing
    // sounds only if it was, so a short bare press stays silent throughout.
    m_dictationAudible = false;
    if (fromHotkey) {
        m_dictationAudible = true;
        m_services.ui->playSound(QStringLiteral("tink"), QStringLiteral("dettatura-avviata"));
        return;
    }
    m_pendingStartChime = m_scheduler.schedule(std::chrono::milliseconds(startChimeDelayMs),
        [guard = QPointer<DictationSessionController>(this)] {
            if (!guard)
                return;
            guard->m_pendingStartChime.reset();
            // The recording may have ended during the delay, and a start sound would then be
            // misleading.
            if (!guard->m_capturing)
                return;
            guard->m_dictationAudible = true;
            guard->m_services.ui->playSound(QStringLiteral("tink"), QStringLiteral("dettatura-confermata"));
        });
}

void DictationSessionController::cancelStartChime()
{
    if (m_pendingStartChime)
        m_scheduler.cancel(*m_pendingStartChime);
    m_pendingStartChime.reset();
}

void DictationSessionController::dictationNotStarted(const QString& reason)
{
    // The machine opened a session when it ordered the start; without the reset the next press
    // would not be taken as a new start.
    m_dictationController.reset();
    if (m_pendingBareStart) {
        clearPendingStart();
        discardCapture();
    }
    cancelStartChime();
    m_emailMode = false;
    Q_EMIT voiceToAgentDisarmed();
    m_services.ui->hideCaretIndicator();
    m_services.ui->overlayRefresh();
    m_services.target->removePlaceholderSpace(m_targetBundleID, QStringLiteral("annullata"));
    // remoteCommand reads this right after its tap to tell its caller why nothing started.
    m_lastRefusal = reason;
    qv::log(QStringLiteral("dettatura non avviata (") + reason + QStringLiteral(") — sessione hotkey azzerata"));
}

// Messages ----------------------------------------------------------------------------------------

void DictationSessionController::showDictationError(const QString& message)
{
    m_services.ui->playSound(QStringLiteral("silent"), QStringLiteral("errore-dettatura"));
    m_services.ui->showStatusWarning(QStringLiteral("errore dettatura"), message);
}

// An error that also puts the overlay in its failed state. Lighter cases, such as a recording that
// is too short, use showDictationError alone.
void DictationSessionController::showDictationFailure(const QString& message)
{
    showDictationError(message);
    m_services.ui->showDictationFailed();
}

void DictationSessionController::showPausedNotice()
{
    const QDateTime now = m_clock.now();
    // Only a notice that is shown moves the time, so repeated presses during the pause do not keep
    // pushing the next notice back.
    if (m_lastPauseNoticeAt && m_lastPauseNoticeAt->secsTo(now) < pauseNoticeThrottleSeconds)
        return;
    m_lastPauseNoticeAt = now;
    showDictationError(translate(QStringLiteral("Quenvale è in pausa — riattivalo dal menu o dall'interruttore"),
        QStringLiteral("Quenvale is paused — turn it back on from the menu or the switch")));
}

void DictationSessionController::showModelMissing()
{
    showDictationFailure(translate(QStringLiteral("Modello di trascrizione non scaricato — scaricalo dalle Impostazioni"),
        QStringLiteral("Transcription model not downloaded — get it from Settings")));
    // Opened after the message, so the user has read or heard why Settings comes up.
    m_services.ui->openSettings();
}

void DictationSessionController::showRecordingFailed(const AudioRecorder::Error& error)
{
    showDictationFailure(translate(QStringLiteral("Impossibile avviare la registrazione: "),
                           QStringLiteral("Couldn't start recording: "))
        + error.description);
}

// Stop, hand-over, cancel --------------------------------------------------------------------------

void DictationSessionController::stopAndDeleteClip()
{
    // Leaves m_capturing to the callers, which clear it first. Only an ok outcome names a clip to
    // delete, but the output is restored and the recorder warmed up after any outcome.
    const AudioRecorder::StopOutcome outcome = m_services.recorder->stopRecording();
    if (outcome.kind == AudioRecorder::StopOutcome::Kind::ok)
        QFile::remove(outcome.url);
    m_services.recorder->restoreOutput();
    m_services.recorder->warmUpRecorder();
}

void DictationSessionController::finishCapture()
{
    if (!m_capturing)
        return;
    // Cleared before anything else, so that a second stop returns above and a chime that is due
    // finds no capture.
    m_capturing = false;
    clearPendingStart();
    // Taken before the recorder is stopped, so the time that takes is not counted: started at
    // 10:00:00.000 and released at 10:00:02.500 gives 2.5 s.
    const QDateTime releasedAt = m_clock.now();
    const double seconds = m_dictationStartedAt ? m_dictationStartedAt->msecsTo(releasedAt) / 1000.0 : 0;
    const AudioRecorder::StopOutcome outcome = m_services.recorder->stopRecording();
    m_services.recorder->restoreOutput();
    m_services.recorder->warmUpRecorder();
    cancelStartChime();
    // Copied and cleared here because the failure path below returns early, and the flag must not
    // carry over to the next dictation.
    const bool audible = m_dictationAudible;
    m_dictationAudible = false;
    const int token = m_pipelineToken;

    using Kind = AudioRecorder::StopOutcome::Kind;
    if (outcome.kind != Kind::ok) {
        setState(DictationState::idle);
        // setState reaches the UI; if a newer capture has begun by the time it returns, the token
        // differs and the overlay is left to that one.
        if (m_pipelineToken == token)
            m_services.ui->overlayRefresh();
        // Too short is a plain error, a silent microphone a failure shown on the overlay too;
        // other kinds just return to idle.
        if (outcome.kind == Kind::tooShort)
            showDictationError(translate(QStringLiteral("Troppo breve — tieni premuto mentre parli"),
                QStringLiteral("Too short — hold the key while you speak")));
        else if (outcome.kind == Kind::noSignal)
            showDictationFailure(translate(QStringLiteral("Nessun segnale dal microfono — controlla l'ingresso nel menu"),
                QStringLiteral("No signal from the microphone — check the input in the menu")));
        return;
    }
    if (audible)
        m_services.ui->playSound(QStringLiteral("purr"), QStringLiteral("dettatura-conclusa"));
    setState(DictationState::transcribing);

    // Everything is read now and copied into the run, since the members may already belong to the
    // next dictation when the queue gets to it.
    PipelineRun run;
    run.clip = outcome.url;
    run.token = token;
    run.target = m_targetBundleID;
    run.duration = seconds;
    run.context = readSetting(m_defaults, SettingsKeys::contextAwareCleanup) ? AppContext::forBundleID(m_targetBundleID)
                                                                             : AppContext(AppContext::standard);
    run.emailMode = m_emailMode;
    run.category = m_services.target->styleCategory(m_targetBundleID);
    // The text before the caret is read only when the setting asks for it; otherwise the field
    // keeps its default.
    if (readSetting(m_defaults, SettingsKeys::axCapitalization))
        run.textBeforeCaret = m_services.target->textBeforeCaret();
    run.agentSessionId = m_services.target->voiceToAgentPlan(m_targetBundleID);
    run.releasedAt = releasedAt;
    qv::log(QStringLiteral("app target: ") + m_targetBundleID.value_or(QStringLiteral("sconosciuta"))
        + QStringLiteral(" → profilo ") + run.context.rawValue());
    m_services.targetNote->note(m_targetBundleID);
    // The closure holds copies of the function and the run instead of this, so it does not read
    // the controller's members from the queue.
    auto runPipeline = m_runPipeline;
    m_services.pipelineQueue->handOver([runPipeline, run] { runPipeline(run); });
}

void DictationSessionController::cancelDictation()
{
    // Makes the call harmless when nothing is being recorded, which stopForGlobalSwitchOff relies
    // on.
    if (!m_capturing)
        return;
    m_capturing = false;
    clearPendingStart();
    stopAndDeleteClip();
    setState(DictationState::idle);
    m_services.ui->overlayRefresh();
    // The space typed at the start would otherwise stay behind in the target application.
    m_services.target->removePlaceholderSpace(m_targetBundleID, QStringLiteral("annullata"));
    cancelStartChime();
    Q_EMIT voiceToAgentDisarmed();
    if (m_dictationAudible)
        m_services.ui->playSound(QStringLiteral("morse"), QStringLiteral("dettatura-annullata"));
    m_dictationAudible = false;
    qv::log(QStringLiteral("dettatura annullata dall'overlay"));
}

// The quiet counterpart of cancelDictation: the clip goes, but state, overlay, signals and sounds
// are left alone.
void DictationSessionController::discardCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    stopAndDeleteClip();
}

void DictationSessionController::stopForGlobalSwitchOff()
{
    // A start not yet armed is dropped quietly; cancelDictation below then finds no capture and
    // returns. An armed dictation skips this and gets the full visible cancel.
    if (m_pendingBareStart) {
        clearPendingStart();
        discardCapture();
    }
    m_dictationController.reset();
    cancelDictation();
}

// PipelineHost ------------------------------------------------------------------------------------

void DictationSessionController::setState(DictationState state)
{
    // Stored before the UI is told, so code that the UI calls back into already finds the new
    // state.
    m_state = state;
    m_services.ui->setState(state);
}

void DictationSessionController::countDelivery(const QString& finalText, double duration)
{
    // The count is saved before the signal, so a listener that reads it gets the total including
    // this delivery.
    setDictationCount(m_defaults, dictationCount(m_defaults) + 1);
    Q_EMIT dictationDelivered(finalText, duration);
}
