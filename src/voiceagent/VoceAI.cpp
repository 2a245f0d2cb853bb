/*
 * Turns dictations started with a second shortcut into prompts or key presses in a coding agent's
 * terminal. A press arms the controller, beginCapture() starts reading the screen in the
 * background while the user speaks, and plan() ends the armed state by freezing session, context
 * and terminal into one value. keepPlan() and takePlan() hand that value across threads under a
 * lock, and deliver() uses it on the pipeline queue. The armed flag and the context box have no
 * lock and belong to the main thread. When no plan can be made, deliver() gives the text back and
 * the dictation ends as an ordinary one.
 */
#include "voiceagent/VoceAI.h"

#include "core/SettingsKeys.h"

#include "agent/bridge/DestructiveVerdict.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SlotInventory.h"
#include "dictation/HotKeyManager.h"
#include "platform/Clipboard.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyNames.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/PoolScheduler.h"
#include "platform/UserDefaults.h"
#include "voiceagent/AgentSessionSource.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/InstructionStructurer.h"
#include "voiceagent/ScreenContextSource.h"

#include <QMetaMethod>
#include <QPointer>
#include <QSet>

#include <condition_variable>

namespace {

// Time the screen reading gets, counted from the start of the capture.
constexpr int kContextDeadlineMs = 300;

// Reduces speech to lower-case words with one blank between them, so that the recognizer's
// capitals and punctuation do not matter: "Vai avanti!" becomes "vai avanti".
QString normalizedPhrase(const QString& text)
{
    const QString lower = text.toLower();
    QString kept;
    kept.reserve(lower.size());
    // Works on whole code points, because a letter outside the basic plane takes two QChars and
    // neither half would count as a letter.
    const auto ucs4 = lower.toUcs4();
    for (const char32_t scalar : ucs4) {
        // Combining marks count as part of a word, otherwise an accent stored apart from its
        // letter would split the word in two.
        const bool alphanumeric = QChar::isLetterOrNumber(scalar) || QChar::category(scalar) == QChar::Mark_NonSpacing
            || QChar::category(scalar) == QChar::Mark_SpacingCombining;
        // Both apostrophes stay, so "l'invio" remains one word and does not match the command
        // "invio".
        if (alphanumeric || scalar == 0x27 || scalar == 0x2019)
            kept.append(QString::fromUcs4(&scalar, 1));
        else
            kept.append(QLatin1Char(' '));
    }
    return kept.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace

VoceAIPlan VoceAIPlan::off()
{
    return VoceAIPlan { std::nullopt, StructureContext { QStringLiteral("other"), {}, {}, {}, {}, {}, {} },
        std::nullopt, std::nullopt };
}

// Compares the whole normalized phrase, not its parts: "Ferma tutto." is a stop, while "ferma il
// server" matches nothing and goes on as a prompt.
std::optional<AgentVoiceCommand> agentVoiceCommand(const QString& text)
{
    const QString phrase = normalizedPhrase(text);
    if (phrase.isEmpty())
        return std::nullopt;
    static const QList<std::pair<AgentVoiceCommand, QSet<QString>>> kTable {
        { AgentVoiceCommand::stop,
            { QStringLiteral("fermati"), QStringLiteral("ferma"), QStringLiteral("stop"), QStringLiteral("basta"),
                QStringLiteral("ferma tutto") } },
        { AgentVoiceCommand::continueCommand,
            { QStringLiteral("continua"), QStringLiteral("vai avanti"), QStringLiteral("prosegui"),
                QStringLiteral("go on"), QStringLiteral("continue"), QStringLiteral("keep going") } },
        { AgentVoiceCommand::next, { QStringLiteral("prossima"), QStringLiteral("prossimo"), QStringLiteral("next") } },
        { AgentVoiceCommand::submit,
            { QStringLiteral("invia"), QStringLiteral("invio"), QStringLiteral("manda"), QStringLiteral("send"),
                QStringLiteral("submit") } },
    };
    for (const auto& [command, phrases] : kTable)
        if (phrases.contains(phrase))
            return command;
    return std::nullopt;
}

// Applies the same verdict as the agent bridge's prompt check; deliver() uses the reason for its
// log line and warns without blocking.
std::optional<QString> destructivePromptReason(const QString& prompt)
{
    const DestructiveVerdict verdict = promptVerdict(prompt);
    if (verdict.isDestructive())
        return verdict.reason;
    return std::nullopt;
}

QString VoceAIKey::labelFor(quint32 keyCode, quint32 modifiers)
{
    // Just this key has a name here; others show their number, so code 12 reads "tasto 12" after
    // its modifiers.
    if (keyCode == 49)
        return KeyNames::shortcut(modifiers, QStringLiteral("Spazio"));
    return KeyNames::shortcut(modifiers, QStringLiteral("tasto ") + QString::number(keyCode));
}

VoceAIKey VoceAIKey::fromDefaults(const UserDefaults& defaults)
{
    // A stored integer in the unsigned 32-bit range counts; anything else is absent.
    const auto stored = [&defaults](const IntegerSetting& setting) -> qint64 {
        // A missing value becomes an invalid QVariant, which fails the type test below. So does a
        // string such as "49": no text is converted.
        const QVariant value = storedValue(defaults, setting).value_or(QVariant());
        const auto type = value.typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
            && type != QMetaType::ULongLong && type != QMetaType::Double)
            return -1;
        // A double counts when it is whole: 49.0 is taken as 49, 49.5 is treated as absent.
        if (type == QMetaType::Double && value.toDouble() != double(qint64(value.toDouble())))
            return -1;
        const qint64 v = value.toLongLong();
        // Minus one can stand for absent because the accepted range starts at zero, so a stored 0
        // is still a real value.
        return v >= 0 && v <= 0xFFFFFFFFLL ? v : -1;
    };
    const qint64 code = stored(SettingsKeys::agentHotkeyKeyCode);
    const qint64 mods = stored(SettingsKeys::agentHotkeyModifiers);
    VoceAIKey key;
    // One unusable value drops both, so a stored key is not combined with default modifiers or the
    // reverse. The key and modifiers returned are then the struct's initial values.
    if (code < 0 || mods < 0) {
        key.label = KeyNames::shortcut(KeyTable::carbonCommand | KeyTable::carbonOption, QStringLiteral("Spazio"));
        return key;
    }
    key.keyCode = quint32(code);
    key.modifiers = quint32(mods);
    key.label = labelFor(key.keyCode, key.modifiers);
    return key;
}

SlotInventory VoceAI::Dependencies::slotInventory() const
{
    // A structured binding of every member: a member added to the dependencies must be named here.
    const auto& [sessions, terminal, structurer, screen, clipboard, hotKeys, mainThread, defaults, background,
        structureWait]
        = *this;
    (void)structureWait; // a duration, not a slot
    // The four roles are the members the constructor can fill with a Null class; the others are
    // reported as plain slots.
    return SlotInventory("VoceAI::Dependencies")
        .role("sessions", sessions)
        .role("terminal", terminal)
        .role("structurer", structurer)
        .role("screen", screen)
        .slot("clipboard", clipboard)
        .slot("hotKeys", hotKeys)
        .slot("mainThread", mainThread)
        .slot("defaults", defaults)
        .slot("background", background);
}

VoceAI::Dependencies VoceAI::production(const AgentSessionStore& sessions, TerminalRouter& router,
    std::shared_ptr<const Injector> injector, std::shared_ptr<Clipboard> clipboard,
    std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<const EngineEnvironment> engines, UserDefaults& defaults,
    Scheduler& mainThread)
{
    Dependencies d;
    d.sessions = AgentSessionSource::production(sessions, defaults);
    d.terminal = AgentTerminalKeys::production(router);
    d.structurer = InstructionStructurer::production(std::move(engines));
    d.screen = ScreenContextSource::production(std::move(injector), defaults);
    d.clipboard = std::move(clipboard);
    d.hotKeys = std::move(hotKeys);
    d.mainThread = &mainThread;
    d.defaults = &defaults;
    d.background = std::make_shared<PoolScheduler>();
    // Must come after the last assignment, since the check looks at what the members hold at this
    // moment.
    SlotAudit::check(d.slotInventory());
    return d;
}

// Fills the empty roles, the clipboard and the hot keys, so later code calls them without a test.
// The two schedulers get no substitute: a caller must supply them before anything is captured,
// hinted or delivered. Empty defaults are handled in start().
VoceAI::VoceAI(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
    QStringList nulls;
    fillEmptyRole<NullAgentSessionSource>(m_dependencies.sessions, "sessions", nulls);
    fillEmptyRole<NullAgentTerminalKeys>(m_dependencies.terminal, "terminal", nulls);
    fillEmptyRole<NullInstructionStructurer>(m_dependencies.structurer, "structurer", nulls);
    fillEmptyRole<NullScreenContextSource>(m_dependencies.screen, "screen", nulls);
    if (!m_dependencies.clipboard)
        m_dependencies.clipboard = Clipboard::makeNull();
    if (!m_dependencies.hotKeys)
        m_dependencies.hotKeys = GlobalHotKeys::makeNull();
    // Built after the substitution above, because the manager is given the hot keys object at
    // construction.
    m_hotKey = std::make_unique<HotKeyManager>(HotKeyManager::voiceToAgentHotKeyId, m_dependencies.hotKeys);
    if (!nulls.isEmpty())
        qv::log(QStringLiteral("voce→AI: ruoli Null: ") + nulls.join(QStringLiteral(", ")));
    // Arming comes before the signal: a listener that starts the capture at once must already find
    // the controller armed, or beginCapture() would return without a context.
    connect(m_hotKey.get(), &HotKeyManager::keyDown, this, [this] {
        arm();
        Q_EMIT shortcutPressed();
    });
    connect(m_hotKey.get(), &HotKeyManager::keyUp, this, &VoceAI::shortcutReleased);
}

VoceAI::~VoceAI() = default;

bool VoceAI::isRegistered() const
{
    return m_hotKey->isRegistered();
}

SlotInventory VoceAI::slotInventory() const
{
    // Asks Qt whether a signal has a receiver, so a shortcut that nobody listens to shows up as an
    // empty slot.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    SlotInventory inventory = m_dependencies.slotInventory();
    inventory.slot("shortcutPressed", heard(&VoceAI::shortcutPressed))
        .slot("shortcutReleased", heard(&VoceAI::shortcutReleased));
    return inventory;
}

void VoceAI::start()
{
    if (!m_dependencies.defaults) {
        qv::log(QStringLiteral("voce→AI: nessun archivio delle impostazioni, scorciatoia non presa"));
        return;
    }
    if (!readSetting(*m_dependencies.defaults, SettingsKeys::agentHotkey))
        return;
    const VoceAIKey key = VoceAIKey::fromDefaults(*m_dependencies.defaults);
    // The old combination is released first, so calling start() again after the setting changed
    // moves the shortcut to the new key.
    m_hotKey->unregisterHotKey();
    const bool registered = m_hotKey->registerHotKey(key.keyCode, key.modifiers);
    qv::log(QStringLiteral("voce→AI: scorciatoia ") + key.label
        + (registered ? QStringLiteral(" attiva") : QStringLiteral(" occupata da un'altra app")));
}

// Releases the shortcut and forgets a capture in progress. Plans already kept stay in place, so a
// delivery under way can still take its own.
void VoceAI::stop()
{
    if (m_hotKey->isRegistered())
        m_hotKey->unregisterHotKey();
    m_armed = false;
    m_contextBox.reset();
}

void VoceAI::arm()
{
    m_armed = true;
    // The controller stays armed even without a session. The dictation then continues, plan()
    // returns an off plan unless an agent has connected by then, and the user has been told why.
    if (!mostRecentOpenSession(m_dependencies.sessions->openSessions()))
        hint(translate(QStringLiteral("Nessun agente collegato"), QStringLiteral("No agent connected")));
}

std::optional<AgentSessionStore::Session> VoceAI::mostRecentOpenSession(
    const QList<AgentSessionStore::Session>& sessions)
{
    std::optional<AgentSessionStore::Session> best;
    for (const auto& session : sessions) {
        if (session.state.kind == AgentSessionStore::State::Kind::closed)
            continue;
        // A strict comparison, so a later session with an equal time does not replace the earlier
        // one. With a closed session at 12:05 and open ones at 12:01 and 12:03, the result is the
        // one at 12:03.
        if (!best || session.lastEventAt > best->lastEventAt)
            best = session;
    }
    return best;
}

// Takes the armed state as an argument because plan() clears the member before it asks.
std::optional<AgentSessionStore::Session> VoceAI::targetSession(bool armed) const
{
    if (!armed || !m_dependencies.sessions->bridgeOn())
        return std::nullopt;
    auto session = mostRecentOpenSession(m_dependencies.sessions->openSessions());
    // A session without an id is refused: the id is the key under which keepPlan() stores the
    // plan.
    if (!session || session->id.isEmpty())
        return std::nullopt;
    return session;
}

void VoceAI::beginCapture()
{
    // Dropped before the session test, so a capture that finds no session cannot leave an earlier
    // dictation's context for plan() to pick up.
    m_contextBox.reset();
    const auto session = targetSession(m_armed);
    if (!session)
        return;
    const StructureContext initial = m_dependencies.screen->initial(session->agent, session->cwd);
    // The box starts with the context that is available at once, so plan() has something to read
    // even when the enrichment is not finished.
    auto box = std::make_shared<StructureContextBox>(initial);
    m_contextBox = box;
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(kContextDeadlineMs);
    // The job holds its own references to the box and the screen source and does not touch the
    // controller. If plan() or disarm() lets go of the box first, the late result lands in an
    // object nobody reads. Time spent waiting for a pool thread counts against the deadline.
    m_dependencies.background->schedule(std::chrono::milliseconds(0),
        [box, initial, deadline, screen = m_dependencies.screen] { box->setValue(screen->enrich(initial, deadline)); });
}

// Ends the armed state whatever the outcome, so one press serves one dictation. It does not wait
// for the screen reading but takes what the box holds now.
VoceAIPlan VoceAI::plan()
{
    const bool wasArmed = m_armed;
    m_armed = false;
    const std::shared_ptr<StructureContextBox> box = std::move(m_contextBox);
    m_contextBox.reset();
    // The session is looked up again at the end of the speech, so one that closed meanwhile is not
    // chosen.
    const auto session = targetSession(wasArmed);
    if (!session)
        return VoceAIPlan::off();
    VoceAIPlan plan;
    plan.sessionID = session->id;
    // Without a box, for example when the agent connected after the capture began, the context is
    // the unenriched one.
    plan.context = box ? box->value() : m_dependencies.screen->initial(session->agent, session->cwd);
    plan.label = session->terminal.label();
    plan.target = TerminalTarget(session->terminal);
    return plan;
}

void VoceAI::disarm()
{
    m_armed = false;
    m_contextBox.reset();
}

void VoceAI::keepPlan(const VoceAIPlan& plan)
{
    if (plan.isOff())
        return;
    std::lock_guard lock(m_plansLock);
    // A second plan for the same session replaces the first.
    m_plans.insert(*plan.sessionID, plan);
}

// Finds and removes under one lock, so two callers cannot both receive the same plan.
std::optional<VoceAIPlan> VoceAI::takePlan(const QString& sessionID)
{
    std::lock_guard lock(m_plansLock);
    const auto it = m_plans.find(sessionID);
    if (it == m_plans.end())
        return std::nullopt;
    VoceAIPlan plan = it.value();
    m_plans.erase(it);
    return plan;
}

// Can be called from the pipeline queue. The signal is sent from a main-thread job, which checks
// first that the controller still exists.
void VoceAI::hint(const QString& message)
{
    m_dependencies.mainThread->schedule(std::chrono::milliseconds(0), [self = QPointer<VoceAI>(this), message] {
        if (self)
            Q_EMIT self->hinted(message);
    });
}

// The label is written to the log as it is. Callers pass a command name or a character count, not
// the prompt's words.
void VoceAI::logRoute(const QString& label, const TerminalRouteResult& result)
{
    QString line = QStringLiteral("voce→AI: ") + label + QStringLiteral(" via ") + rawValue(result.strategy)
        + QStringLiteral(" → ") + (result.delivered ? QStringLiteral("consegnato") : QStringLiteral("FALLITO"));
    if (result.detail)
        line += QStringLiteral(" (") + *result.detail + QStringLiteral(")");
    qv::log(line);
}

// Runs the structurer in the background and waits for it up to structureWait. None means that the
// time ran out; deliver() then types the spoken text unchanged.
std::optional<QString> VoceAI::runStructure(const QString& text, const StructureContext& context)
{
    struct ResultBox {
        std::mutex lock;
        std::condition_variable done;
        std::optional<QString> value;
    };
    // Shared with the job, because after a timeout this method has returned while the job still
    // has a result to store.
    auto box = std::make_shared<ResultBox>();
    // Scheduled before the lock is taken: a scheduler that runs the job at once, on this thread,
    // would otherwise block on a mutex already held here.
    m_dependencies.background->schedule(
        std::chrono::milliseconds(0), [box, structurer = m_dependencies.structurer, text, context] {
            QString result = structurer->structure(text, context);
            // Locked after the structuring, not around it, or the waiting side could not wake and
            // give up on time.
            std::lock_guard lock(box->lock);
            box->value = std::move(result);
            box->done.notify_all();
        });
    std::unique_lock lock(box->lock);
    // The condition covers a result stored before the wait began, as well as wake-ups without a
    // result.
    box->done.wait_for(lock, m_dependencies.structureWait, [&box] { return box->value.has_value(); });
    return box->value;
}

// Tries three roads in order: ordinary typing, a spoken command, a prompt. Past the first road it
// returns none even when the terminal fails, so the caller does not type the same words somewhere
// else.
std::optional<QString> VoceAI::deliver(const QString& text, const VoceAIPlan& plan)
{
    if (plan.isOff())
        return text;
    if (!plan.target) {
        qv::log(QStringLiteral("voce→AI: sessione ") + plan.sessionID->left(8)
            + QStringLiteral(" senza terminale — iniezione normale"));
        return text;
    }
    const TerminalTarget& target = *plan.target;
    // Tested before the structuring, so a command acts at once and is not rewritten into a prompt.
    if (const auto command = agentVoiceCommand(text)) {
        switch (*command) {
        case AgentVoiceCommand::next: {
            qv::log(QStringLiteral("voce→AI: «prossima» → HUD"));
            m_dependencies.mainThread->schedule(std::chrono::milliseconds(0), [self = QPointer<VoceAI>(this)] {
                if (self)
                    Q_EMIT self->nextRequested();
            });
            break;
        }
        case AgentVoiceCommand::submit:
            // No text, just Return, which sends whatever already stands in the agent's input.
            logRoute(QStringLiteral("Invio"), m_dependencies.terminal->type(QString(), true, target));
            break;
        case AgentVoiceCommand::continueCommand:
            // The typed word is fixed: "keep going" and "vai avanti" also send "continua".
            logRoute(
                QStringLiteral("continua"), m_dependencies.terminal->type(QStringLiteral("continua"), true, target));
            break;
        case AgentVoiceCommand::stop:
            logRoute(QStringLiteral("esc"), m_dependencies.terminal->sendEscape(target));
            break;
        }
        return std::nullopt;
    }
    const QString prompt = runStructure(text, plan.context).value_or(text);
    // Checks the structured prompt, since that is what gets typed and it may differ from the
    // spoken words. The prompt is still typed after a warning.
    if (const auto reason = destructivePromptReason(prompt)) {
        qv::log(QStringLiteral("voce→AI: prompt pericoloso, avviso — ") + *reason);
        hint(translate(QStringLiteral("Controlla e premi Invio"), QStringLiteral("Review and press Return")));
    }
    // Typed without Return, so the user reads the prompt and sends it.
    const TerminalRouteResult result = m_dependencies.terminal->type(prompt, false, target);
    logRoute(QStringLiteral("prompt %1 char (senza Invio)").arg(prompt.size()), result);
    if (!result.delivered) {
        // The job owns the clipboard and a copy of the prompt, so the text is saved even if the
        // controller is gone by then.
        m_dependencies.mainThread->schedule(std::chrono::milliseconds(0),
            [clipboard = m_dependencies.clipboard, prompt] { clipboard->setText(prompt); });
        qv::log(QStringLiteral("voce→AI: %1 char negli appunti (consegna fallita)").arg(prompt.size()));
        // Terminals on Linux paste with Ctrl+Shift+V.
        hint(translate(
            QStringLiteral("Non sono riuscito a scrivere nel terminale — prompt negli appunti (Ctrl+Shift+V)"),
            QStringLiteral("I couldn't type into the terminal — prompt is in your clipboard (Ctrl+Shift+V)")));
    }
    return std::nullopt;
}
