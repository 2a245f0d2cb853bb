/*
 * Copies a terminal identity into a target field by field; only the tty is changed, through
 * normalizeTTY, and may end up absent.
 */
#include "agent/terminal/TerminalTarget.h"

#include "agent/terminal/TerminalRouter.h"

TerminalTarget::TerminalTarget(const TerminalIdentity& identity)
    : program(identity.program)
    , sessionID(identity.sessionID)
    , tmuxPane(identity.tmux)
    , tty(TerminalRouter::normalizeTTY(identity.tty))
    , pwd(identity.pwd)
    , pid(identity.pid)
    , hostPID(identity.hostPID)
    , hostStart(identity.hostStart)
    , tmuxSocket(identity.tmuxSocket)
{
}
