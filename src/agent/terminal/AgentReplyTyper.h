#pragma once

#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/AgentReplyTarget.h"
#include "agent/bridge/AgentEvent.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class TerminalScreenDriver;

// Types a user's answer into an agent's own terminal interface, checking the screen before and
// after every key; never presses Enter. Blocks its thread: run it off the main thread.
class AgentReplyTyper final {
public:
    using IsCurrent = std::function<bool()>;

    // How often the screen is read before a step gives up, and the thread's pauses between reads and after a key.
    struct Pacing {
        int attempts = 12;
        std::chrono::milliseconds interval { 250 };
        std::chrono::milliseconds keyPause { 40 };
    };

    static AgentReplyOutcome typeReply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalScreenDriver& driver, const IsCurrent& isCurrent, const Pacing& pacing);
    static AgentReplyOutcome typeReply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalScreenDriver& driver, const IsCurrent& isCurrent)
    {
        return typeReply(target, agent, text, driver, isCurrent, Pacing {});
    }

    // The text cut by characters into pieces of size; a last single character joins the piece before.
    static QStringList typingChunks(const QString& text, int size = 24);
};
