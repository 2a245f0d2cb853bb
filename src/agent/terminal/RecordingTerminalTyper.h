/*
 * Takes the place of real typing by keeping each reply in a list and giving back a preset or
 * default outcome.
 */
#pragma once

#include "agent/terminal/AgentTerminalTyping.h"

#include <QList>

#include <optional>

// Records replies instead of typing them (the card self-test). Used from one thread.
class RecordingTerminalTyper final : public AgentTerminalTyping {
public:
    struct Reply {
        AgentReplyTarget target;
        AgentKind agent;
        QString text;
        TerminalIdentity terminal;
        bool operator==(const Reply&) const = default;
    };

    QStringList typed;
    bool result = true;
    QList<Reply> replies;
    // When set, reply returns this instead of a typed outcome built from the sanitised text.
    std::optional<AgentReplyOutcome> replyResult;

    // Refuses without recording anything, as focus does.
    bool chooseOption(int, const QStringList&, AgentKind, const TerminalIdentity&, const IsCurrent&) override
    {
        return false;
    }
    bool focus(const TerminalIdentity&) override { return false; }
    AgentReplyOutcome reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalIdentity& terminal, const IsCurrent& isCurrent) override;
};
