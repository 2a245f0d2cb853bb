#pragma once

#include "uikit/UIShots.h"

class Scheduler;

// The assistant chat for the screenshot mode: a fresh conversation, and one with proposals, results,
// a note and a reply being written; the bubbles move on scheduler, which outlives the scenes.
namespace AssistantScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(Scheduler& scheduler);
}
