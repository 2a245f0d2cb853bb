#pragma once

#include "history/TranscriptionRecord.h"
#include "uikit/UIShots.h"

#include <vector>

// The home page for the offscreen renderer: the page on sample records (resting, a hovered row, a
// row being corrected, a row's notice, a search without match, an empty history), frames halfway
// through its animations (search, banner, row bar, editor, notice), the feedback card in its states
// and the statistics column.
namespace HomeScenes {
[[nodiscard]] std::vector<TranscriptionRecord> sampleRecords();
[[nodiscard]] QList<UIShots::Scene> scenes();
}
