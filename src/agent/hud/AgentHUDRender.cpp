/*
 * Turns a card state into the description the card is drawn from: title, body, buttons, tone, hint
 * and compactness. renderHUD starts from the hidden render, sets the visibility and an upper-case
 * title, then one switch branch per kind overrides what differs. The extra button for further
 * waiting sessions comes last, once the branch has set its own buttons. Button ids are fixed
 * strings and must stay so, while most labels follow the interface language through translate.
 */
#include "agent/hud/AgentHUDRender.h"

#include "agent/bridge/ConfirmationReasons.h"
#include "core/Localization.h"
#include "platform/Text.h"

namespace {
using Button = AgentHUDRender::Button;
using Style = AgentHUDRender::ButtonStyle;
using Kind = AgentHUDState::Kind;

const QString separator = QStringLiteral(" \u00B7 ");

QString yesWord()
{
    return translate(QStringLiteral("Sì"), QStringLiteral("Yes"));
}
} // namespace

AgentHUDRender renderHUD(const AgentHUDState& state, bool moreWaiting)
{
    AgentHUDRender render = AgentHUDRender::hidden();
    render.isVisible = !state.isHidden();
    // A default that several branches undo: idle and working clear it because their body already
    // begins with the label, and the connect prompt puts its own title there.
    render.title = Text::toUpper(state.label);
    const QString& label = state.label;
    switch (state.kind) {
    case Kind::connectPrompt: {
        // Any agent other than claude reads as Codex here, so a third kind would need its own
        // name.
        const QString agent = state.agent == AgentKind::claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
        render.title = QStringLiteral("QUENVALE");
        render.body = translate(QStringLiteral("Collegare ") + agent + QStringLiteral(" nel ") + label + u'?',
            QStringLiteral("Connect ") + agent + QStringLiteral(" in ") + label + u'?');
        render.buttons = { Button { QStringLiteral("connect.yes"), yesWord(), Style::primary },
            Button { QStringLiteral("connect.no"), QStringLiteral("No"), Style::plain } };
        break;
    }
    case Kind::idle:
        render.title.clear();
        render.body = label + separator + translate(QStringLiteral("collegato"), QStringLiteral("connected"));
        render.compact = true;
        break;
    case Kind::working:
        render.title.clear();
        render.body = label + separator + translate(QStringLiteral("lavora"), QStringLiteral("working"));
        render.compact = true;
        render.showsBars = true;
        break;
    case Kind::waitingQuestion:
        render.body = state.question;
        if (state.options.isEmpty()) {
            render.buttons = { Button { QStringLiteral("answer.yes"), yesWord(), Style::primary },
                Button { QStringLiteral("answer.no"), QStringLiteral("No"), Style::plain },
                Button { QStringLiteral("answer.explain"),
                    translate(QStringLiteral("Spiega"), QStringLiteral("Explain")), Style::plain } };
        } else {
            // At most four options become buttons. The id carries the zero-based position, so the
            // third option is "opt.2"; a fifth option gets no button.
            for (int i = 0; i < state.options.size() && i < 4; ++i) {
                render.buttons.append(Button { QStringLiteral("opt.") + QString::number(i), state.options.at(i),
                    i == 0 ? Style::primary : Style::plain });
            }
        }
        break;
    case Kind::waitingPermission:
        render.body = state.summary.isEmpty() ? state.tool : state.tool + QStringLiteral(": ") + state.summary;
        if (state.destructive) {
            // Without a reason this stays empty and the hint ends after the instruction.
            const QString why = state.reason ? QStringLiteral(" \u2014 ") + ConfirmationReasons::shown(*state.reason) : QString();
            // A destructive request offers no allow button: denying is the one click left, and
            // running it takes the word in the hint, which stays «conferma» in English too.
            render.buttons = { Button {
                QStringLiteral("deny"), translate(QStringLiteral("Nega"), QStringLiteral("Deny")), Style::danger } };
            render.tone = AgentHUDRender::Tone::danger;
            render.hint = translate(QStringLiteral("Di' o scrivi «conferma» per eseguire") + why,
                QStringLiteral("Say or type «conferma» to run it") + why);
        } else {
            render.buttons = { Button { QStringLiteral("allow"),
                                   translate(QStringLiteral("Consenti"), QStringLiteral("Allow")), Style::primary },
                Button {
                    QStringLiteral("deny"), translate(QStringLiteral("Nega"), QStringLiteral("Deny")), Style::plain } };
        }
        break;
    case Kind::waitingIdle:
        render.body
            = translate(QStringLiteral("aspetta una tua istruzione"), QStringLiteral("waiting for your instruction"));
        break;
    case Kind::done:
        render.title.clear();
        // With no digest the card falls back to the label and the word for done. The detail is
        // passed on in either case.
        render.body = state.digest.isEmpty()
            ? label + separator + translate(QStringLiteral("ha finito"), QStringLiteral("done"))
            : state.digest;
        render.compact = true;
        render.expandedBody = state.detail;
        break;
    case Kind::hidden:
        render.title.clear();
        break;
    }
    const bool waitingKind = state.kind == Kind::waitingQuestion || state.kind == Kind::waitingPermission
        || state.kind == Kind::waitingIdle;
    // Added after the switch because some branches assign the button list whole and would drop it.
    // For waitingIdle it is the sole button.
    if (moreWaiting && waitingKind)
        render.buttons.append(Button {
            QStringLiteral("next"), translate(QStringLiteral("Prossima"), QStringLiteral("Next")), Style::plain });
    return render;
}
