/*
 * Carries out a spoken reply away from the calling thread and brings its outcome back through
 * onMain, or fails at once when no terminal is connected.
 */
#include "agent/hud/TypingReplyRunner.h"

#include "agent/terminal/AgentTerminalTyping.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QPointer>

#include <thread>

// Calls done before returning, on the caller's own thread, unlike the typing runner.
void NullAgentReplyRunner::run(const AgentReplyTarget&, AgentKind, const QString&, const TerminalIdentity&, IsCurrent,
    QObject*, Done done)
{
    qv::log(QStringLiteral("AGENT risposta a voce: nessun terminale collegato"));
    done(AgentReplyOutcome::failed(AgentReplyFailure::noTerminal));
}

TypingReplyRunner::TypingReplyRunner(std::shared_ptr<AgentTerminalTyping> typer)
    : m_typer(std::move(typer))
{
}

void TypingReplyRunner::run(const AgentReplyTarget& target, AgentKind agent, const QString& text,
    const TerminalIdentity& terminal, IsCurrent isCurrent, QObject* context, Done done)
{
    // Captures hold copies because the detached thread outlives this call; the QPointer turns null
    // if context is destroyed meanwhile.
    std::thread([context = QPointer<QObject>(context), typer = m_typer, target, agent, text, terminal,
                    isCurrent = std::move(isCurrent), done = std::move(done)] {
        const AgentReplyOutcome outcome = typer->reply(target, agent, text, terminal, isCurrent);
        onMain(context.data(), [done, outcome] { done(outcome); });
    }).detach();
}
