#pragma once

#include "agent/bridge/CommandForm.h"

// sed read as its own language: its commands may run the shell (e, the e flag of s), write files
// (w, W, the w flag of s) and read them (r, R); with -i it edits its files in place. Harmless when
// nothing runs, every file written lies in the project and no key is read.
namespace SedScript {
FormProblem problem(const CommandForm& form, CommandContext& context);
// The problem of one script (the text of -e or the first operand).
FormProblem scriptProblem(const QString& script, CommandContext& context);
} // namespace SedScript
