#pragma once

#include "agent/bridge/CommandForm.h"

// awk read as its own language: a program is harmless when it calls no system(), opens no pipe
// (print | "cmd", "cmd" | getline) and prints into no file; "$3 > 100" and "if ($2 > 0)" compare.
// A program from a file (-f) or a gawk extension (-l, -i, -E) is not known.
namespace AwkProgram {
FormProblem problem(const CommandForm& form, CommandContext& context);
FormProblem programProblem(const QString& program);
} // namespace AwkProgram
