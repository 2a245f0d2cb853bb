#pragma once

#include "agent/terminal/TerminalRouteResult.h"
#include "agent/terminal/TerminalTarget.h"

#include <QString>

#include <functional>

class QObject;

// Typing into, and pressing Escape in, an agent's terminal. The work runs on a background thread;
// completion comes back on the main thread unless context was destroyed meanwhile.
class TerminalTyping {
public:
    using Completion = std::function<void(const TerminalRouteResult&)>;
    virtual ~TerminalTyping() = default;
    virtual void type(
        const QString& text, bool submit, const TerminalTarget& target, QObject* context, Completion completion)
        = 0;
    virtual void sendEscape(const TerminalTarget& target, QObject* context, Completion completion) = 0;
};
