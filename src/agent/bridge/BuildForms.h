#pragma once

#include "agent/bridge/CommandForm.h"

// The project's own build, test, lint and dependency commands (make, cmake, ninja, npm/yarn/pnpm,
// cargo, go, pytest, pip install -r…), run in the project with the verbs that build, test or fetch
// its dependencies from their registries, only the options of each tool's closed list
// (BuildOptions), no file the same request wrote, no install target, and every path they are given
// inside the project.
namespace BuildForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
// The tools that npx, pnpm exec, yarn and bunx may run from the project's dependencies.
bool isNodeTool(const QString& name);
} // namespace BuildForms
