/*
 * Carries out an agent's terminal actions through the shared router and logs how they went.
 * Choosing and focusing log only refusals, while a reply logs its outcome in each case. reply
 * first settles the cases that need no terminal, then asks the router for a tmux driver and hands
 * it to AgentReplyTyper, which blocks the thread until it has an outcome.
 */
#include "agent/terminal/RouterTerminalTyper.h"

#include "agent/terminal/AgentReplyTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/TerminalText.h"
#include "platform/Log.h"

// shared_from_this needs a router already owned by a shared_ptr; one on the stack would throw
// std::bad_weak_ptr.
RouterTerminalTyper::RouterTerminalTyper(TerminalRouter& router)
    : m_router(router.shared_from_this())
{
}

bool RouterTerminalTyper::chooseOption(int index, const QStringList& options, AgentKind agent,
    const TerminalIdentity& terminal, const IsCurrent& isCurrent)
{
    const bool chosen = m_router->selectOptionByClick(index, options, agent, TerminalTarget(terminal), isCurrent);
    if (!chosen)
        qv::log(
            QStringLiteral("AGENT terminale: scelta col clic rifiutata (menu non verificato o terminale non tmux)"));
    return chosen;
}

bool RouterTerminalTyper::focus(const TerminalIdentity& terminal)
{
    const auto result = m_router->focusTerminal(TerminalTarget(terminal));
    if (!result.delivered)
        qv::log(QStringLiteral("AGENT terminale: focus rifiutato (") + rawValue(result.strategy)
            + QStringLiteral(") — ") + result.detail.value_or(QString()));
    return result.delivered;
}

AgentReplyOutcome RouterTerminalTyper::reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
    const TerminalIdentity& terminal, const IsCurrent& isCurrent)
{
    const bool isDone = target.kind == AgentReplyTarget::Kind::done;
    AgentReplyOutcome outcome;
    // Codex permission replies end here whatever the text, before a driver is asked for.
    if (agent == AgentKind::codex && target.kind == AgentReplyTarget::Kind::permission) {
        outcome = AgentReplyOutcome::codexPermission();
    } else if (sanitizeTerminalText(text, isDone).isEmpty()) {
        // The sanitised text serves only to test for emptiness; typeReply gets the text as it was
        // given.
        outcome = AgentReplyOutcome::failed(AgentReplyFailure::emptyText);
    } else if (const auto driver = m_router->makeTmuxDriver(TerminalTarget(terminal))) {
        outcome = AgentReplyTyper::typeReply(target, agent, text, *driver, isCurrent, m_router->pacing());
    } else {
        // The router gave no tmux driver for this terminal, so nothing has been typed.
        outcome = AgentReplyOutcome::failed(AgentReplyFailure::unsupportedTerminal);
    }
    const QString targetWord = target.kind == AgentReplyTarget::Kind::permission ? QStringLiteral("permesso")
        : target.kind == AgentReplyTarget::Kind::question                        ? QStringLiteral("domanda")
                                                                                 : QStringLiteral("finito");
    const auto strategy = m_router->lastStrategy();
    qv::log(QStringLiteral("AGENT terminale: risposta a voce ") + targetWord + u' ' + agentKindRawValue(agent)
        + QStringLiteral(" → ") + outcome.logText() + QStringLiteral(" (")
        + (strategy ? rawValue(*strategy) : QStringLiteral("?")) + u')');
    return outcome;
}
