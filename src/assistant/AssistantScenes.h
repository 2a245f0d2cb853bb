#pragma once

#include "uikit/UIShots.h"

// The assistant chat for the screenshot mode: a fresh conversation, and one with proposals, results,
// a note and a reply being written.
namespace AssistantScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
