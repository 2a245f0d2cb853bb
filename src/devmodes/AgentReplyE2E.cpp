/*
 * Drives the agent card from a 200 ms timer on the main thread. A tick refreshes the controller,
 * opens a waiting alert, publishes the status line and then tries to take one command from
 * inject.txt. A command becomes a card action, a reply routed through the controller whose outcome
 * arrives later by signal, or a direct call to the typer on a worker thread. While one of the last
 * two runs, a shared busy flag keeps the next command unread in its file. Environment and folder
 * are checked before the bridge starts, and the bridge must be up before the timer does.
 */
#include "devmodes/AgentReplyE2E.h"
#include "platform/AtomicFile.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentSummaryRequester.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "devmodes/ModeSupport.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/FileOpening.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace AgentReplyE2E {

namespace {

using Session = AgentSessionStore::State::Kind;
using HUD = AgentHUDState::Kind;
using Phase = AgentAlertMachine::Phase;

// These words go into the status line as they stand. The switch has no default, so a compiler can
// warn when a state is added; the last return only serves a value outside the enum.
QString stateWord(Session kind)
{
    switch (kind) {
    case Session::waitingPermission:
        return QStringLiteral("permission");
    case Session::waitingQuestion:
        return QStringLiteral("question");
    case Session::done:
        return QStringLiteral("done");
    case Session::idle:
        return QStringLiteral("idle");
    case Session::working:
        return QStringLiteral("working");
    case Session::needsInput:
        return QStringLiteral("needsInput");
    case Session::closed:
        return QStringLiteral("closed");
    }
    return QStringLiteral("idle");
}

// The words returned here are also what tick compares commands with, so a change must be repeated
// there and in cardKindOfCommand. A dash stands both for no card and for a card of another kind.
QString cardKind(const AgentHUDController& controller)
{
    const std::optional<AgentHUDState>& state = controller.notchCard().state;
    if (!state)
        return QStringLiteral("-");
    switch (state->kind) {
    case HUD::waitingQuestion:
        return QStringLiteral("domanda");
    case HUD::waitingPermission:
        return QStringLiteral("permesso");
    case HUD::done:
        return QStringLiteral("finito");
    default:
        return QStringLiteral("-");
    }
}

// A command names the card it waits for by its English word or by the card's own.
QString cardKindOfCommand(const QString& name)
{
    if (name == QLatin1String("question"))
        return QStringLiteral("domanda");
    if (name == QLatin1String("permission"))
        return QStringLiteral("permesso");
    if (name == QLatin1String("done"))
        return QStringLiteral("finito");
    // A name already in the card's own words, such as domanda, passes through unchanged and
    // matches directly.
    return name;
}

QString routingName(AgentHUDController::OpenCardDictation result)
{
    switch (result) {
    case AgentHUDController::OpenCardDictation::notMine:
        return QStringLiteral("notMine");
    case AgentHUDController::OpenCardDictation::handled:
        return QStringLiteral("handled");
    case AgentHUDController::OpenCardDictation::stale:
        return QStringLiteral("stale");
    case AgentHUDController::OpenCardDictation::staleShown:
        return QStringLiteral("staleShown");
    }
    return QStringLiteral("notMine");
}

// Whole files only: the driver polls them and must never read half a line. Errors are ignored.
void writeAtomically(const QString& path, const QString& text)
{
    (void)writeFileAtomically(path, text.toUtf8());
}

// The exchange folder carries commands that type into a terminal: it must be this user's alone.
// A missing one is made with mode 0700.
bool privateExchangeFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct ::stat info { };
    // The last folder is made with mkdir rather than mkpath, because mkdir sets the mode at
    // creation and fails if something has appeared at that path meanwhile. The second stat then
    // feeds the same checks an existing folder gets.
    if (::stat(native.constData(), &info) != 0) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || ::mkdir(native.constData(), 0700) != 0)
            return false;
        if (::stat(native.constData(), &info) != 0)
            return false;
    }
    // The mask 077 covers all group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and
    // is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// What clickSwap needs of a question after its card has gone: the options as shown and the
// terminal they were asked in.
struct QuestionMemory {
    QStringList options;
    TerminalIdentity terminal;
};

class Harness final {
public:
    Harness(AgentHUDController& controller, AgentSessionStore& store, QString folder)
        : m_controller(controller)
        , m_store(store)
        , m_folder(std::move(folder))
    {
    }

    void tick();

private:
    [[nodiscard]] QString file(const QString& name) const { return QDir(m_folder).filePath(name); }
    void clickSwap(int index, QString resultPath);
    void routeReply(const QString& name, const QString& text, const QString& resultPath);

    AgentHUDController& m_controller;
    AgentSessionStore& m_store;
    QString m_folder;
    // Shared with the clickswap worker, which clears it through the main thread.
    std::shared_ptr<std::atomic<bool>> m_busy = std::make_shared<std::atomic<bool>>(false);
    // Set by tick when a question card shows while a command file exists, and replaced by later
    // questions. For clickswap the command must therefore already lie in inject.txt while the
    // question is up; it waits there until the permission card comes.
    std::optional<QuestionMemory> m_question;
    QMetaObject::Connection m_replyListener;
};

void Harness::tick()
{
    // Nobody is there to press the button, so the connect prompt is accepted before the tick does
    // anything else.
    if (m_controller.model().state.kind == HUD::connectPrompt)
        m_controller.handleCardAction(QStringLiteral("connect.yes"));
    m_controller.refresh(QDateTime::currentDateTime());

    // An alert waiting at the notch is opened as a user would, by pointing at it.
    AgentAlertMachine& alert = m_controller.alert();
    if (alert.phase.kind == Phase::Kind::alert) {
        // Copied because the next line replaces the phase that holds it, while markSeen still
        // needs the key.
        const QString key = alert.phase.key;
        alert.phase = Phase::open(alert.phase.alertKind, key);
        alert.openedAt.reset();
        alert.markSeen(key);
        // Refreshed a second time so that the status line and the command matching below see the
        // opened card in this same tick.
        m_controller.refresh(QDateTime::currentDateTime());
    }

    const QString kind = cardKind(m_controller);
    const std::optional<AgentHUDState>& notch = m_controller.notchCard().state;
    // Written before the busy check, so the driver keeps getting fresh states while a reply is
    // still under way.
    writeAtomically(file(QStringLiteral("status.txt")), statusLine(m_store, m_controller) + u'\n');

    if (m_busy->load())
        return;
    const std::unique_ptr<QFile> inject = openFileForReading(file(QStringLiteral("inject.txt")));
    if (!inject)
        return;
    const QString text = QString::fromUtf8(inject->readAll());
    inject->close();

    // Recorded before the command is parsed, so even a command that has to wait leaves the
    // question remembered.
    if (notch && notch->kind == HUD::waitingQuestion)
        if (const auto session = m_store.session(notch->sessionID))
            m_question = QuestionMemory { notch->options, session->terminal };

    // Only line breaks are trimmed from the ends; spaces belong to the reply text and stay.
    QString trimmed = text;
    while (trimmed.startsWith(u'\n') || trimmed.startsWith(u'\r'))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(u'\n') || trimmed.endsWith(u'\r'))
        trimmed.chop(1);
    // Split at the first tab only, so later tabs stay in the reply: "question", tab, "yes, go"
    // gives the name question and the argument "yes, go".
    const qsizetype tab = trimmed.indexOf(u'\t');
    QStringList parts;
    if (tab < 0)
        parts << trimmed;
    else
        parts << trimmed.left(tab) << trimmed.mid(tab + 1);
    // An empty name or argument is dropped here, which leaves fewer than two parts and makes the
    // command malformed.
    parts.removeAll(QString());
    // A malformed command stays in the file and is read again next tick.
    if (parts.size() != 2)
        return;
    const QString& name = parts[0];
    const QString& argument = parts[1];
    const QString resultPath = file(QStringLiteral("result-") + name + QStringLiteral(".txt"));
    bool isNumber = false;
    const int index = argument.toInt(&isNumber);

    if (name == QLatin1String("click") && kind == QLatin1String("domanda") && isNumber) {
        (void)QFile::remove(inject->fileName());
        // The command file is already gone, so the next tick cannot press again. "sent" says only
        // that the action was handed to the controller, not that the terminal took it; index 1
        // becomes opt.1.
        m_controller.handleCardAction(QStringLiteral("opt.") + QString::number(index));
        writeAtomically(resultPath, QStringLiteral("sent\n"));
        return;
    }
    if (name == QLatin1String("clickswap") && kind == QLatin1String("permesso") && isNumber && m_question) {
        (void)QFile::remove(inject->fileName());
        clickSwap(index, resultPath);
        return;
    }
    // Any other command waits in the file until the card it names shows.
    if (cardKindOfCommand(name) != kind)
        return;
    // Set before routeReply, because the flag may be cleared inside that call; setting it
    // afterwards could leave the harness busy for good.
    m_busy->store(true);
    (void)QFile::remove(inject->fileName());
    routeReply(name, argument, resultPath);
}

// A click on an option of a question that a permission request has since replaced: the typer must
// see that its menu is gone and refuse, whatever the go-ahead says.
void Harness::clickSwap(int index, QString resultPath)
{
    m_busy->store(true);
    // The typer works on its own thread so that ticks go on meanwhile. Everything the thread uses
    // is captured by value, including a copy of the question, which a later tick may overwrite.
    std::thread([typer = m_controller.typer(), question = *m_question, index, resultPath = std::move(resultPath),
                    busy = m_busy] {
        // The go-ahead callback always agrees, so a refusal has to come from the typer itself; a
        // missing typer also counts as refused.
        const bool entered = typer
            && typer->chooseOption(index, question.options, AgentKind::claude, question.terminal, [] { return true; });
        writeAtomically(resultPath, entered ? QStringLiteral("entered\n") : QStringLiteral("refused\n"));
        // Cleared only after the result is written, so no later command starts before the driver
        // can read this one's answer.
        onMain([busy] { busy->store(false); });
    }).detach();
}

void Harness::routeReply(const QString& name, const QString& text, const QString& resultPath)
{
    const auto busy = m_busy;
    // One reply at a time: the listener of the previous one goes before this one's.
    QObject::disconnect(m_replyListener);
    // Connected before the text is routed, so an outcome reported during routing is not missed.
    // The result file gets the outcome key on its first line and the hint on its second.
    m_replyListener = QObject::connect(&m_controller, &AgentHUDController::spokenReplyFinished,
        [busy, name, resultPath](const AgentReplyOutcome& outcome, const QString& hint) {
            writeAtomically(resultPath, outcomeKey(outcome) + u'\n' + hint + u'\n');
            DevModes::printError(QStringLiteral("REPLY E2E ") + name + QStringLiteral(": ") + outcome.logText());
            busy->store(false);
        });
    // As a dictation begun on the open card and finished with this text.
    m_controller.captureOpenCard();
    const AgentHUDController::OpenCardDictation routed = m_controller.routeDictationToOpenCard(text);
    // The listener writes the result and clears the flag when the outcome comes, so nothing more
    // is done here.
    if (routed == AgentHUDController::OpenCardDictation::handled)
        return;
    // With any other routing the text did not go to the card, so the result is written and the
    // flag released here instead of waiting for a signal.
    writeAtomically(resultPath, QStringLiteral("non consegnata: ") + routingName(routed) + u'\n');
    m_busy->store(false);
}

// Wings that are in use and always find room, with nothing on screen.
class HeadlessWings final : public AgentAlertWings {
public:
    [[nodiscard]] bool enabled() const override { return true; }
    bool show(AgentAlertKind) override { return true; }
    bool showInstant(AgentAlertKind) override { return true; }
    void hide() override { }
    [[nodiscard]] std::optional<QRectF> alertFrame() const override { return std::nullopt; }
    [[nodiscard]] bool busy() const override { return false; }
    [[nodiscard]] bool alertClosing() const override { return false; }
};

// The harness's card: no overlay, no notch views, alerts that always find room.
void makeHeadless(AgentHUDController& controller)
{
    // Set before start, so that start already finds the live UI switched off.
    controller.drivesLiveUI = false;
    controller.start(false);
}

} // namespace

// The driver reads this as the first line of a reply's result file. Only failed and interrupted
// carry a reason after the colon; the last return serves a value outside the enum.
QString outcomeKey(const AgentReplyOutcome& outcome)
{
    switch (outcome.kind) {
    case AgentReplyOutcome::Kind::typed:
        return QStringLiteral("typed");
    case AgentReplyOutcome::Kind::highlighted:
        return QStringLiteral("highlighted");
    case AgentReplyOutcome::Kind::failed:
        return QStringLiteral("failed:") + rawValue(outcome.failure);
    case AgentReplyOutcome::Kind::interrupted:
        return QStringLiteral("interrupted:") + rawValue(outcome.failure);
    case AgentReplyOutcome::Kind::codexPermission:
        return QStringLiteral("codexPermission");
    }
    return QStringLiteral("typed");
}

AgentHUDController::Roles headlessRoles(std::shared_ptr<AgentHUDDesktop> desktop)
{
    AgentHUDController::Roles roles;
    roles.wings = std::make_shared<HeadlessWings>();
    roles.desktop = std::move(desktop);
    // No request to the backend: every summary is answered at once.
    roles.summaries = std::make_shared<FixedSummaryRequester>(QStringLiteral("riassunto del banco"));
    return roles;
}

// A permission request with its card open reads "permission card=1 tipo=permesso". The state word
// comes from the last session in the store's list, the other two fields from the controller, so
// they need not concern the same session.
QString statusLine(const AgentSessionStore& store, const AgentHUDController& controller)
{
    const QList<AgentSessionStore::Session>& sessions = store.sessions();
    const QString state = sessions.isEmpty() ? QStringLiteral("nessuna") : stateWord(sessions.last().state.kind);
    return state + QStringLiteral(" card=") + (controller.openCardKey() ? u'1' : u'0') + QStringLiteral(" tipo=")
        + cardKind(controller);
}

// Ends with status 2 for a bad environment or folder, 1 when the bridge does not start and 0 when
// the time is up. The code after each check relies on endProcess not returning.
void run(AgentHUDController& controller, AgentBridgeServer& server)
{
    const QString socket = qEnvironmentVariable("QUENVALE_AGENT_SOCK");
    const QString folder = qEnvironmentVariable("QUENVALE_REPLY_E2E_DIR");
    if (socket.isEmpty() || folder.isEmpty()) {
        DevModes::printError(QStringLiteral("REPLY E2E: servono QUENVALE_AGENT_SOCK e QUENVALE_REPLY_E2E_DIR"));
        DevModes::endProcess(2);
    }
    if (!privateExchangeFolder(folder)) {
        DevModes::printError(
            QStringLiteral("REPLY E2E: la cartella di scambio %1 dev'essere tua e chiusa agli altri (0700)")
                .arg(folder));
        DevModes::endProcess(2);
    }
    const double seconds = DevModes::secondsFromEnvironment("QUENVALE_REPLY_E2E_SECONDS", 420);

    // Nothing is answered by itself: every answer comes from the card.
    server.autoAllow = false;
    if (const auto error = server.startBridge(socket)) {
        DevModes::printError(QStringLiteral("REPLY E2E: ponte non avviato — ") + error->description());
        DevModes::endProcess(1);
    }
    makeHeadless(controller);
    const QString ready = QStringLiteral("REPLY E2E pronto su ") + socket;
    qv::log(ready);
    DevModes::printError(ready);

    // Kept for the rest of the process because the timer uses it after run has returned. The
    // absolute path keeps the exchange folder fixed even if the working directory changes.
    static Harness* harness = new Harness(controller, server.store(), QDir(folder).absolutePath());
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, [] { harness->tick(); });
    timer->start();
    // Held in 64 bits because the cap of 30 days is 2,592,000,000 ms, more than a 32-bit int can
    // hold. The default of 420 s gives 420000 ms; a negative value becomes 0.
    const qint64 limit = qint64(std::clamp(seconds, 0.0, 30.0 * 24 * 3600) * 1000.0);
    // The server is captured by reference and must still exist when the time is up.
    QTimer::singleShot(std::chrono::milliseconds(limit), QCoreApplication::instance(), [&server] {
        server.stopBridge();
        DevModes::endProcess(0);
    });
}

} // namespace AgentReplyE2E
