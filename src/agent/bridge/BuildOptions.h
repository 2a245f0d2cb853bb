#pragma once

#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/CommandForm.h"

// The closed list of options each build, test, lint or dependency tool may be given. A tool that is
// not listed takes only --version and --help. None of these options names a program to run or a
// configuration from elsewhere on its own; the paths they are given are judged as any path. Pure;
// any thread.
namespace BuildOptions {
[[nodiscard]] OptionSpec of(const QString& tool);
// Why the arguments given to the tool are not all of its closed list, or name a file this request
// wrote (a configuration, a test, a module it then loads); nothing when they are.
FormProblem problem(const QString& tool, const QString& verb, const QList<ShellWord>& args, CommandContext& context);
} // namespace BuildOptions
