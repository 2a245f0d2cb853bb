#pragma once

#include "agent/bridge/CommandForm.h"

// Commands that create, copy, move, change or delete files (cp, mv, rm, mkdir, touch, tee, ln,
// chmod, the compressors that replace their file): harmless when every path they change lies in the
// project or a temporary folder, outside .git and the protected files. A recursive deletion stays in
// the folders a build makes again (node_modules, dist, caches…); the project folder itself is
// never deleted or moved; what is copied must not be a key.
namespace FileChangeForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
} // namespace FileChangeForms
