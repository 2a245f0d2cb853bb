#pragma once

#include "agent/bridge/CommandForm.h"

// Commands that only look: listing, viewing, searching, comparing, counting, the system's state.
// Their file operands may lie anywhere but must not be keys or credentials; the few options that make
// one of them write a file, run a command or change the system are checked.
namespace ReadOnlyForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
} // namespace ReadOnlyForms
