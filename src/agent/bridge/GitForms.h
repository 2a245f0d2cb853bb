#pragma once

#include "agent/bridge/CommandForm.h"

// git in the forms that only read, or change the project's history without losing work: the read
// verbs, add, commit, push without force or deletion, pull, fetch, switch or checkout of a branch,
// stash push, restore --staged and a few more, each with the options it is known to take (git takes
// abbreviated long options: an option not written out in full is not known). No global option or
// setting that changes what runs (-c, -C elsewhere, --exec-path, --git-dir…), and only in the project.
namespace GitForms {
FormProblem problem(const CommandForm& form, CommandContext& context);
} // namespace GitForms
