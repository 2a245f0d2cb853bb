#pragma once

#include "agent/bridge/CommandForm.h"

// Commands that only look: listing, viewing, searching, comparing, counting, the system's state.
// Each takes only its own closed list of options (ReadOnlyOptions); the files it reads lie in the
// project or the system's readable places and are not keys or credentials; the few options that
// make one of them write a file are judged as writes.
namespace ReadOnlyForms {
bool covers(const QString& name);
// Every command of the family, each with its closed list of options (ReadOnlyOptions), but find, whose
// tests and actions are a closed list of their own.
QStringList names();
FormProblem problem(const CommandForm& form, CommandContext& context);
} // namespace ReadOnlyForms
