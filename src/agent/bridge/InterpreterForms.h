#pragma once

#include "agent/bridge/CommandForm.h"

// Interpreters and shells (python, node, bash…) are harmless only when they run a script the
// project already holds (not one the same request wrote or fetched), a module among the project's
// test and build tools (python -m pytest), or tell their version. Code on their command line or
// their input is not known. The same holds for a command run by its path in the project (./gradlew).
namespace InterpreterForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
// A command word that is a path: a program of the project's, or a system program by its full path.
FormProblem projectProgramProblem(const ShellWord& program, const CommandForm& form, CommandContext& context);
} // namespace InterpreterForms
