#pragma once

#include "agent/bridge/CommandForm.h"

// Fetching and unpacking: curl and wget asking for a page (GET or HEAD, no upload, no form, no
// configuration file) and saving it only into the project; tar, unzip and zip packing or unpacking
// only inside the project, with no option that runs a program. What is packed or sent must not be a key.
namespace DownloadForms {
bool covers(const QString& name);
FormProblem problem(const CommandForm& form, CommandContext& context);
} // namespace DownloadForms
