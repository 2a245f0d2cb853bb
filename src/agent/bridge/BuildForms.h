#pragma once

#include "agent/bridge/CommandForm.h"

// The project's own build, test, lint and dependency commands (make, cmake, ninja, npm/yarn/pnpm,
// cargo, go, pytest, pip install -r…), run in the project with the verbs that build, test or fetch
// its dependencies, none of the options that hand them another program to run or a configuration
// from elsewhere, and every path they are given inside the project.
namespace BuildForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
// The tools that npx, pnpm exec, yarn and bunx may run from the project's dependencies.
bool isNodeTool(const QString& name);
} // namespace BuildForms
