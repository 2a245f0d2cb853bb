/*
 * Drives the agent card through a scripted run of hook events and checks each resulting state,
 * button, hint and answer. A payload is wrapped as the hook would send it, parsed into an event
 * and handed to the session store; the controller turns the store's state into a card, and the
 * checks read back the controller's model and the card that is really hosted. Answers come in as
 * card actions or spoken text and end up in the store's waiters or in a typer that only records.
 * The sections run in a fixed order on one shared Run, since later ones build on sessions and
 * typed texts left by earlier ones.
 */
#include "devmodes/AgentHUDSelfTest.h"

#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentText.h"
#include "agent/bridge/HookPayloadParser.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "devmodes/CheckTally.h"
#include "devmodes/HostedAgentCard.h"
#include "devmodes/ModeSupport.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenSpace.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QHash>

#include <memory>
#include <mutex>

namespace AgentHUDSelfTest {

QByteArray hookEnvelope(const QString& payload, const QMap<QString, QString>& environment)
{
    // Keys and values are escaped as JSON strings, while the payload goes in untouched and must
    // already be valid JSON. An environment of PWD=/x gives "env":{"PWD":"/x"}, an empty one
    // "env":{}.
    QStringList entries;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        entries << AgentText::jsonStringLiteral(it.key()) + QLatin1Char(':') + AgentText::jsonStringLiteral(it.value());
    entries.sort();
    return (QStringLiteral(R"({"qv":1,"kind":"hook","env":{)") + entries.join(QLatin1Char(','))
        + QStringLiteral(R"(},"payload":)") + payload + QLatin1Char('}'))
        .toUtf8();
}

std::optional<AgentEvent> hookEvent(const QString& payload, const QMap<QString, QString>& environment)
{
    // The text goes through the same decoder and parser as a whole envelope, so a payload that
    // does not survive decoding gives nullopt here instead of a half-filled event.
    const std::optional<AgentRequest> request = HookPayloadParser::decodeRequest(hookEnvelope(payload, environment));
    if (!request)
        return std::nullopt;
    return HookPayloadParser::parseHookEvent(request->kind, request->env, request->payload);
}

namespace {

using HUD = AgentHUDState::Kind;
using Env = QMap<QString, QString>;

const QString p1 = QStringLiteral("/home/sviluppo/progetti/ponte");
const QString p2 = QStringLiteral("/home/sviluppo/progetti/statistiche");

// Records what the card would do in an agent's terminal instead of doing it. The card types from a
// worker thread, hence the lock.
class RecordingTyper final : public AgentTerminalTyping {
public:
    bool chooseOption(
        int index, const QStringList& options, AgentKind, const TerminalIdentity&, const IsCurrent&) override
    {
        const std::lock_guard lock(m_mutex);
        // value() yields an empty string for an index outside the options, so a wrong index is
        // still recorded and makes the list non-empty.
        m_chosen << options.value(index);
        return true;
    }
    bool focus(const TerminalIdentity&) override { return false; }
    AgentReplyOutcome reply(
        const AgentReplyTarget&, AgentKind, const QString& text, const TerminalIdentity&, const IsCurrent&) override
    {
        // The text is recorded and reported as typed, so the controller carries on as after a
        // successful reply.
        const std::lock_guard lock(m_mutex);
        m_typed << text;
        return AgentReplyOutcome::typed(text);
    }
    // Texts typed as replies.
    QStringList typed() const
    {
        // A copy is returned under the lock, so the caller can compare it while the typing thread
        // goes on adding.
        const std::lock_guard lock(m_mutex);
        return m_typed;
    }
    // Options chosen in the agent's menu.
    QStringList chosen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_chosen;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_typed;
    QStringList m_chosen;
};

// The card's panel: the run's own hosting shows it.
class HostingPanel final : public AgentCardPanel {
public:
    explicit HostingPanel(HostedAgentCard& card)
        : m_card(card)
    {
    }
    // Showing and closing both go through overlayMain, closing being the hidden render; the
    // hosting thus receives every change by one route.
    void show(const AgentHUDRender& render) override { m_card.hosting.overlayMain(render); }
    void close() override { m_card.hosting.overlayMain(AgentHUDRender::hidden()); }
    // The queries give the controller fixed answers: not visible, not closing, not animating, no
    // frame. What is really on screen is read through Run's presenter instead. foldToNotch returns
    // false and does not call its callback.
    bool visible() const override { return false; }
    bool closing() const override { return false; }
    bool animating() const override { return false; }
    std::optional<QRectF> screenFrame() const override { return std::nullopt; }
    bool foldToNotch(std::function<void()>) override { return false; }

private:
    // Only a reference, so the card must outlive the controller that holds this panel. Run
    // declares the card first, which also means that it would be destroyed after the controller.
    HostedAgentCard& m_card;
};

AgentHUDController::Roles cardOf(HostedAgentCard& card)
{
    // Only the card role is filled in; the other roles keep their defaults.
    AgentHUDController::Roles roles;
    roles.card = std::make_shared<HostingPanel>(card);
    return roles;
}

// Every piece of the run: the program's store, a fresh overlay hosting the card, a controller that types
// into a recording typer, the answers the store delivered by tag, and the verdicts.
struct Run {
    // The order of these members matters. They are initialised from top to bottom, and the
    // controller's initialiser uses the store, the scheduler, the settings, the card and the
    // typer, so all of those have to stand above it.
    AgentSessionStore& store;
    Scheduler& scheduler;
    UserDefaults& defaults;
    HostedAgentCard card;
    std::shared_ptr<RecordingTyper> typer = std::make_shared<RecordingTyper>();
    AgentHUDController controller { store, Clock::system(), typer, cardOf(card), scheduler, defaults };
    QHash<QString, std::optional<AgentAnswer>> answers;
    CheckTally tally { QStringLiteral("hud") };

    Run(AgentSessionStore& sessions, std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap,
        UserDefaults& defaults, Scheduler& mainThread)
        : store(sessions)
        , scheduler(mainThread)
        , defaults(defaults)
        , card(defaults, mainThread, std::move(hotKeys), std::move(keyTap))
    {
        // Sessions already in the program's store would otherwise put cards of their own between
        // the checks. Both are emptied before the signals are connected and the controller starts.
        store.reset();
        controller.reset();
        QObject::connect(&card.hosting, &AgentCardHosting::agentAction, &controller, &AgentHUDController::handleCardAction);
        QObject::connect(&card.hosting, &AgentCardHosting::agentCardClicked, &controller, &AgentHUDController::cardClicked);
        controller.start(false);
    }

    [[noreturn]] void finish() { tally.finish(400); }

    // The event of a payload; a payload that yields none fails its check and ends the run.
    AgentEvent build(const QString& payload, const Env& env, const QString& payloadCheck)
    {
        // finish() does not return, so the dereference below is reached only with an event. The
        // check is recorded only on failure; a payload that parses adds no line.
        const std::optional<AgentEvent> event = hookEvent(payload, env);
        if (!event) {
            tally.check(payloadCheck, false);
            finish();
        }
        return *event;
    }
    // Hands the event to the store; with a tag, the store's answer for its request lands in the table.
    std::optional<QString> handle(const AgentEvent& event, const QString& tag = {})
    {
        // The request's id comes back only when there is both a pending request and a tag. Without
        // a tag no waiter is set, so an answer to that request does not show up in the table.
        const std::optional<AgentSessionStore::Pending> pending = store.handleAgentEvent(event);
        if (tag.isEmpty() || !pending)
            return std::nullopt;
        // The entry appears when the store calls back, so a missing key means that no answer has
        // come, while a key holding nullopt means that the waiter was called without one. The
        // waiter captures this, which is why the Run must not be destroyed while requests are
        // open.
        store.setWaiter(
            pending->requestID, [this, tag](const std::optional<AgentAnswer>& answer) { answers.insert(tag, answer); });
        return pending->requestID;
    }
    std::optional<QString> send(
        const QString& payload, const Env& env, const QString& payloadCheck, const QString& tag = {})
    {
        return handle(build(payload, env, payloadCheck), tag);
    }

    // A reference into the live model: it shows the next state after the next event, so copy
    // whatever has to be compared later.
    [[nodiscard]] const AgentHUDState& state() const { return controller.model().state; }
    [[nodiscard]] QString stato() const
    {
        return QStringLiteral("stato=") + AgentHUDController::logDescription(state());
    }
    void refreshIn(double seconds)
    {
        // Passes a future time instead of waiting, so expiry is checked at once. The offset counts
        // from the present moment, not from an earlier refreshIn: 3 and then 6.5 mean 3 s and 6.5
        // s from now, not 9.5 s in all.
        controller.refresh(QDateTime::currentDateTime().addMSecs(qint64(seconds * 1000)));
    }
    // A dictation begun with the card open: whether the card consumed its text (applied or refused),
    // instead of it being typed as usual.
    bool voice(const QString& text)
    {
        // Noting the card first ties the answer to what is open at this moment. spoken() alone
        // leaves out that step and is judged against the card noted earlier.
        controller.captureOpenCard();
        return spoken(text);
    }
    bool spoken(const QString& text)
    {
        // A refused answer counts as taken too, so true does not mean that the agent got a reply;
        // the checks on the answer table settle that.
        return controller.answerByVoice(text) != AgentHUDController::VoiceAnswer::notTaken;
    }

    [[nodiscard]] AgentCardPresenter* presenter() const { return card.hosting.presenter(); }
    [[nodiscard]] std::optional<AgentHUDRender> render() const
    {
        // Null until a card is hosted and has its view, so callers test the render before reading
        // it.
        const AgentCardPresenter* p = presenter();
        if (!p || !p->view())
            return std::nullopt;
        return p->view()->render();
    }
    [[nodiscard]] QStringList buttonIDs() const
    {
        // With no card the list stays empty and differs from any expected set of buttons, so a
        // missing card fails those checks without a test of its own.
        QStringList ids;
        if (const auto r = render())
            for (const AgentHUDRender::Button& button : r->buttons)
                ids << button.id;
        return ids;
    }
    [[nodiscard]] bool panelShown() const
    {
        // A card that is folding away counts as gone, although its panel may still be visible.
        const AgentCardPresenter* p = presenter();
        return p && p->hasPanel() && p->panelVisible() && !p->closing();
    }
    [[nodiscard]] bool panelGone() const { return !panelShown(); }
    [[nodiscard]] NonActivatingPanel* cardPanel() const
    {
        // Gives null both when there is no presenter and when the presenter is of another kind.
        const auto* hud = dynamic_cast<const HUDCardPresenter*>(presenter());
        return hud ? hud->panel() : nullptr;
    }
    // The card's rectangle meets at least one screen.
    [[nodiscard]] bool cardOnScreen() const
    {
        // An overlap is enough; the card need not lie wholly within a screen.
        const std::optional<QRectF> frame = card.cardFrame();
        if (!frame)
            return false;
        for (const QVScreenBox& box : ScreenSpace::screenBoxes())
            if (frame->intersects(box.frame))
                return true;
        return false;
    }
    [[nodiscard]] bool requestMatches(const std::optional<QString>& requestID) const
    {
        // The model's request id is considered only while a question or permission is waiting.
        // Otherwise own is nullopt, which equals an absent requestID and differs from any real
        // one.
        const bool waiting = state().kind == HUD::waitingQuestion || state().kind == HUD::waitingPermission;
        const std::optional<QString> own = waiting ? std::optional(state().requestID) : std::nullopt;
        return own == requestID;
    }
    [[nodiscard]] bool permissionAllowed(const QString& tag) const
    {
        // True only for an entry that holds an answer equal to a plain permission(true); a missing
        // entry, an empty one and a refusal all give false.
        const auto it = answers.constFind(tag);
        return it != answers.cend() && it.value() && *it.value() == AgentAnswer::permission(true);
    }
    [[nodiscard]] QString answerText(const QString& tag) const
    {
        // Detail text for the checks that keeps three cases apart: "nessuna voce" when the waiter
        // was not called, "nil" when it was called without an answer, and otherwise the answer
        // itself.
        const auto it = answers.constFind(tag);
        if (it == answers.cend())
            return QStringLiteral("nessuna voce");
        if (!it.value())
            return QStringLiteral("nil");
        const AgentAnswer& a = *it.value();
        return a.kind == AgentAnswer::Kind::text ? QStringLiteral("testo(%1)").arg(a.text)
                                                 : QStringLiteral("permesso(allow=%1, messaggio=%2)")
                                                       .arg(a.allow ? "true" : "false", a.message.value_or("nil"));
    }
};

QString payload(const QString& session, const QString& event, const QString& rest)
{
    // The rest is a run of raw JSON members placed before the closing brace. It must not be empty,
    // or a trailing comma would remain, and nothing is escaped, so the values need to be free of
    // quotes and backslashes. Replacing all three places in one call keeps a percent sign in the
    // rest from being taken for a place marker.
    return QStringLiteral(R"({"session_id":"%1","hook_event_name":"%2",%3})").arg(session, event, rest);
}

QString permission(const QString& session, const QString& cwd, const QString& command, const QString& toolUse)
{
    // Each request in the run gets a tool use id of its own ("tu1", "tu2" and so on), so that two
    // requests of one session stay distinct.
    return payload(session, QStringLiteral("PermissionRequest"),
        QStringLiteral(R"("cwd":"%1","tool_name":"Bash","tool_input":{"command":"%2"},"tool_use_id":"%3")")
            .arg(cwd, command, toolUse));
}

void connectAndPermissions(Run& r, const Env& e1)
{
    const QString s1 = QStringLiteral("s-hud-1");
    r.send(payload(s1, "SessionStart", QStringLiteral(R"("source":"startup","cwd":"%1","model":"opus")").arg(p1)), e1,
        "payload-sessionStart");
    r.tally.check("connect-prompt", r.state().kind == HUD::connectPrompt, r.stato());
    const QString label = r.state().label;
    // Texts depend on the language of the interface, so both wordings are accepted here and in the
    // checks that follow.
    r.tally.check("etichetta-terminale", label == "Terminale 1" || label == "Terminal 1", label);
    const QString body = r.render() ? r.render()->body : QStringLiteral("nil");
    r.tally.check("testo-collegamento",
        body == "Collegare Claude nel Terminale 1?" || body == "Connect Claude in Terminale 1?"
            || body == "Connect Claude in Terminal 1?",
        body);
    r.tally.check("bottoni-si-no", r.buttonIDs() == QStringList { "connect.yes", "connect.no" });
    // A card drawn into memory only (no window system) is on no screen.
    r.tally.check(
        "pannello-a-schermo", r.panelShown() && DevModes::noScreenReason().isEmpty(), DevModes::noScreenReason());
    // The panel must neither accept focus nor activate when shown: the user keeps typing in the
    // window in front while the card is open.
    const NonActivatingPanel* panel = r.cardPanel();
    r.tally.check("pannello-non-attivante",
        panel && panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
            && panel->testAttribute(Qt::WA_ShowWithoutActivating));
    r.tally.check("app-non-attivata", QGuiApplication::applicationState() != Qt::ApplicationActive);
    r.tally.check("pannello-dentro-lo-schermo", r.cardOnScreen());

    // The action is given straight to the controller, without a click on the button, so this does
    // not test the signal from the hosting.
    r.controller.handleCardAction("connect.yes");
    r.tally.check("collegata", r.controller.model().connected.contains(s1));
    r.tally.check("collegato-non-lavora", r.state().kind == HUD::idle, r.stato());
    const auto connected = r.render();
    r.tally.check("collegato-e-una-pill", connected && connected->compact,
        connected ? (connected->compact ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("nil"));
    const QString connectedBody = connected ? connected->body : QStringLiteral("nil");
    r.tally.check(
        "collegato-lo-dice", connectedBody.endsWith("collegato") || connectedBody.endsWith("connected"), connectedBody);
    r.tally.check("collegato-niente-barre", connected && !connected->showsBars);
    // Three seconds ahead is past the two seconds that the connected pill may stay.
    r.refreshIn(3);
    r.tally.check("collegato-sparisce-dopo-2s", r.state().kind == HUD::hidden, r.stato());

    const AgentEvent prompt
        = r.build(payload(s1, "UserPromptSubmit",
                      QStringLiteral(R"("cwd":"%1","prompt":"sistemami il ponte degli agenti")").arg(p1)),
            e1, "payload-prompt");
    // The event carries the length of the prompt: "sistemami il ponte degli agenti" has 31
    // characters, spaces included.
    r.tally.check("prompt-senza-testo", prompt.kind == AgentEvent::Kind::promptSubmitted && prompt.promptLength == 31,
        QStringLiteral("promptLength=%1").arg(prompt.promptLength));
    r.handle(prompt);
    r.tally.check("lavora-niente-a-schermo", r.state().kind == HUD::hidden, r.stato());
    // A session at work has no card, so the panel must be gone as well as the state hidden.
    r.tally.check("lavora-card-via", r.panelGone());

    const auto harmless = r.send(permission(s1, p1, "ls -la", "tu1"), e1, "payload-permesso", "innocuo");
    r.tally.check("attesa-permesso", r.requestMatches(harmless),
        QStringLiteral("rid=") + (r.state().requestID.isEmpty() ? QStringLiteral("nil") : r.state().requestID));
    r.tally.check("permesso-innocuo", !(r.state().kind == HUD::waitingPermission && r.state().destructive));
    r.tally.check("bottone-consenti", r.buttonIDs() == QStringList { "allow", "deny" });
    // The first check covers only that the text was taken by the card; the second, that the store
    // really delivered the permission under this tag.
    r.tally.check("consuma-la-voce", r.voice("consenti"));
    r.tally.check("permesso-concesso", r.permissionAllowed("innocuo"), r.answerText("innocuo"));

    // The recursive delete must be classed as destructive. From here on the card offers only the
    // refusal, and a plain yes is swallowed without granting anything: the text must not fall
    // through into the terminal, yet the request has to stay open.
    const auto destructive = r.send(permission(s1, p1, "rm -rf ~/x", "tu2"), e1, "payload-distruttivo", "distruttivo");
    r.tally.check(
        "classificato-distruttivo", r.state().kind == HUD::waitingPermission && r.state().destructive, r.stato());
    r.tally.check("card-rossa", r.render() && r.render()->tone == AgentHUDRender::Tone::danger);
    r.tally.check("niente-consenti-rapido", r.buttonIDs() == QStringList { "deny" }, r.buttonIDs().join(','));
    r.tally.check("il-si-non-basta", r.voice(QStringLiteral("sì")));
    r.tally.check("nessuna-risposta-dopo-il-si", !r.answers.contains("distruttivo"), r.answerText("distruttivo"));
    r.tally.check("resta-in-attesa", r.requestMatches(destructive));
    const QString hint = r.render() ? r.render()->hint.value_or(QString()) : QString();
    r.tally.check("dice-cosa-serve", hint.contains("conferma") || hint.contains("confirm"),
        hint.isEmpty() ? QStringLiteral("nil") : hint);
    // Sent although the card shows no such button: the controller itself has to refuse it, because
    // leaving the button out does not stop an action from arriving.
    r.controller.handleCardAction("allow");
    r.tally.check("il-bottone-allow-non-passa", !r.answers.contains("distruttivo"));
    // The confirming word is the one route in this sequence that grants the destructive command.
    r.tally.check("conferma-passa", r.voice("conferma"));
    r.tally.check("permesso-distruttivo-concesso", r.permissionAllowed("distruttivo"), r.answerText("distruttivo"));

    // The card is noted before the next request arrives: the answer spoken meanwhile is for a card
    // that has since changed.
    r.controller.captureOpenCard();
    const auto second = r.send(permission(s1, p1, "ls", "tu3"), e1, "payload-secondo", "secondo");
    r.tally.check("richiesta-cambiata-in-corsa", r.requestMatches(second));
    // spoken() is used on purpose, since voice() would note the new card and the old answer would
    // then pass. The text must be consumed but not granted, and the hint asks for it again.
    r.tally.check("risposta-vecchia-consumata", r.spoken("consenti"));
    r.tally.check("risposta-vecchia-non-passa", !r.answers.contains("secondo"), r.answerText("secondo"));
    const auto repeatHint = r.render() ? r.render()->hint : std::nullopt;
    r.tally.check("dice-di-ripetere", repeatHint && !repeatHint->isEmpty(), repeatHint.value_or("nil"));
    // Repeated through voice(), which notes the present card, the same word now grants the
    // request.
    r.tally.check("ridetta-passa", r.voice("consenti"));
    r.tally.check("secondo-concesso", r.permissionAllowed("secondo"), r.answerText("secondo"));
}

void questionAndDigest(Run& r, const Env& e1)
{
    const QString s1 = QStringLiteral("s-hud-1");
    // The session was connected in the previous section, so its question goes straight to a card
    // without a new connect prompt.
    r.send(payload(s1, "PreToolUse",
               QStringLiteral(R"("cwd":"%1","tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":)"
                              R"("Quale hosting?","header":"Deploy","options":[{"label":"Cloudflare"},)"
                              R"({"label":"Vercel"}],"multiSelect":false}]})")
                   .arg(p1)),
        e1, "payload-domanda", "domanda");
    r.tally.check("attesa-domanda", r.state().kind == HUD::waitingQuestion, r.stato());
    QStringList titles;
    if (const auto shown = r.render())
        for (const AgentHUDRender::Button& button : shown->buttons)
            titles << button.title;
    // Only the first two titles are compared, so the card may add buttons of its own after the
    // options.
    r.tally.check("opzioni-in-card", titles.size() >= 2 && titles.mid(0, 2) == QStringList { "Cloudflare", "Vercel" },
        r.render() ? titles.join(',') : QStringLiteral("nil"));
    r.tally.check("risposta-a-voce", r.voice("Cloudflare"));
    // The bridge holds no question: a spoken option is typed into the agent's terminal from the card's
    // typing thread, without Return (the user confirms it there), and never chosen in its menu.
    DevModes::waitUntil([&r] { return !r.typer->typed().isEmpty() || r.answers.contains("domanda"); }, 5);
    // Either route counts as delivery: a text answer through the waiter, or exactly one typed
    // reply. In both cases the agent's menu must be left alone.
    const auto it = r.answers.constFind("domanda");
    const bool answered = it != r.answers.cend() && it.value() && it.value()->kind == AgentAnswer::Kind::text
        && it.value()->text == "Cloudflare";
    r.tally.check("opzione-consegnata",
        (answered || r.typer->typed() == QStringList { "Cloudflare" }) && r.typer->chosen().isEmpty(),
        QStringLiteral("battuto=") + r.typer->typed().join('|') + QStringLiteral(" scelta=")
            + r.typer->chosen().join('|'));

    const QString digest = QStringLiteral("Ho aggiornato il worker e i test sono verdi.");
    r.send(payload(s1, "Stop", QStringLiteral(R"("cwd":"%1","last_assistant_message":"%2")").arg(p1, digest)), e1,
        "payload-stop");
    // A Stop that does not end in the done card leaves nothing further to judge.
    if (r.state().kind != HUD::done) {
        r.tally.check("digest", false, r.stato());
        r.finish();
    }
    r.tally.check("digest", r.state().digest == digest, r.state().digest);
    r.tally.check("digest-e-una-pill", r.render() && r.render()->compact);
    // The digest is probed on both sides of its six seconds: still shown at 3 s, gone at 6.5 s.
    r.refreshIn(3);
    r.tally.check("digest-resta-6s", r.panelShown());
    r.refreshIn(6.5);
    r.tally.check("digest-si-chiude", r.state().kind == HUD::hidden && r.panelGone(),
        r.stato() + QStringLiteral(" visibile=") + (r.panelShown() ? "true" : "false"));
    // The store is asked directly, because a hidden card alone would not tell an idle session from
    // one at work.
    const auto session = r.store.session(s1);
    r.tally.check("finito-torna-ferma", session && session->state.kind == AgentSessionStore::State::Kind::idle,
        session ? QStringLiteral("stato sessione=%1").arg(int(session->state.kind)) : QStringLiteral("nil"));
    // The session is idle again, the state that brought up the connected pill earlier; the pill
    // must not come back for it.
    r.refreshIn(7);
    r.tally.check("niente-collegato-due-volte", r.state().kind == HUD::hidden, r.stato());
}

void unconnectedSession(Run& r)
{
    const QString s2 = QStringLiteral("s-hud-2");
    // The question section may already have left a text in the typer, so silence here means an
    // unchanged list, not an empty one.
    const QStringList typedBefore = r.typer->typed();
    r.send(payload(s2, "SessionStart", QStringLiteral(R"("source":"startup","cwd":"%1")").arg(p2)),
        { { "TERM_PROGRAM", "iTerm.app" }, { "ITERM_SESSION_ID", "w1t1" } }, "payload-seconda");
    r.tally.check("seconda-chiede", r.state().sessionID == s2, r.stato());
    // The connect prompt goes unanswered: looked at 13 s ahead, it must have expired and left the
    // session unconnected.
    r.refreshIn(13);
    r.tally.check("domanda-scade", r.state().kind == HUD::hidden, r.stato());
    // Sent without a tag, since no answer is expected. The permission request of an unconnected
    // session must not bring up a card.
    r.send(permission(s2, p2, "ls", "tu9"), { { "TERM_PROGRAM", "iTerm.app" } }, "payload-permesso2");
    r.refreshIn(14);
    r.tally.check("sessione-non-collegata-resta-muta", r.state().kind == HUD::hidden, r.stato());
    // With no card waiting, dictated text must go its usual way instead of being taken as an
    // answer.
    r.tally.check("dettatura-libera", !r.controller.waitingCardInBar() && !r.controller.dictationAnswersCard());
    r.tally.check("niente-battuto-nel-terminale", r.typer->typed() == typedBefore, r.typer->typed().join('|'));
}

// A connected session at work shows nothing whichever window is in front; its question still shows.
void frontSession(Run& r, const Env& e1)
{
    const QString front = QStringLiteral("s-hud-front");
    r.send(
        payload(front, "SessionStart",
            QStringLiteral(R"("source":"startup","cwd":"%1","model":"opus","term_program":"Apple_Terminal")").arg(p1)),
        e1, "front-payload");
    // The front session is connected first, so that the missing card below comes from its being at
    // work and not from its being unconnected.
    r.controller.handleCardAction("connect.yes");
    if (const auto prompt
        = hookEvent(payload(front, "UserPromptSubmit",
                        QStringLiteral(R"("cwd":"%1","prompt":"fai la cosa","term_program":"Apple_Terminal")").arg(p1)),
            e1))
        r.handle(*prompt);
    r.tally.check("front-lavora-niente", r.state().kind == HUD::hidden, r.stato());
    r.tally.check("front-altrove-niente", r.panelGone());
    // Refreshing at the present time must not bring back a card for a session that is working.
    r.controller.refresh(QDateTime::currentDateTime());
    r.tally.check("front-terminale-niente", r.panelGone());
    r.controller.refresh(QDateTime::currentDateTime());
    r.tally.check("front-altra-app-niente", r.panelGone());
    const auto question = hookEvent(payload(front, "PreToolUse",
                                        QStringLiteral(R"("tool_name":"AskUserQuestion","cwd":"%1","term_program":)"
                                                       R"("Apple_Terminal","tool_input":{"questions":[{"question":)"
                                                       R"("Quale?","options":[{"label":"A"},{"label":"B"}]}]})")
                                            .arg(p1)),
        e1);
    if (!question)
        r.finish();
    r.handle(*question, "front-domanda");
    r.controller.refresh(QDateTime::currentDateTime());
    // Unlike work in progress, a question has to stay visible through a refresh; this asks the
    // hosting itself, not just the model.
    r.tally.check("front-domanda-resta-di-default", r.card.hosting.agentCardVisible(), r.stato());
}

} // namespace

void run(AgentSessionStore& store, std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap,
    UserDefaults& defaults, Scheduler& scheduler)
{
    qv::log(QStringLiteral("SELFTEST hud: avvio"));
    // Never deleted: the store's waiters hold its address, and the process ends with it still in
    // place.
    static Run* r = new Run(store, std::move(hotKeys), std::move(keyTap), defaults, scheduler);
    const Env e1 { { "TERM_PROGRAM", "Apple_Terminal" }, { "TERM_SESSION_ID", "w0t0" }, { "PWD", p1 } };
    // The order is fixed: the question needs the connection made here, and the unconnected session
    // compares against what had been typed before it.
    connectAndPermissions(*r, e1);
    questionAndDigest(*r, e1);
    unconnectedSession(*r);
    frontSession(*r, e1);
    r->finish();
}

} // namespace AgentHUDSelfTest
