#pragma once

#include "agent/bridge/CommandForm.h"

// The closed set of harmless commands: each name belongs to one family that checks its arguments
// (read-only commands, the project's build tools, git, file changes, downloads and archives, awk,
// sed, interpreters running the project's scripts). A name in no family is not harmless, with the
// reason that fits it best: a wrapper that runs another command, a network listener or remote
// shell, or simply an unknown command.
namespace HarmlessForms {
FormProblem problem(const CommandForm& form, CommandContext& context);
// A command word given as a path: a system program by its name, or a program of the project's.
FormProblem programProblem(const ShellWord& program, CommandForm form, CommandContext& context);
} // namespace HarmlessForms
