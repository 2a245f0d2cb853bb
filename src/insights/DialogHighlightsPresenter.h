#pragma once

#include "insights/HighlightsPresenter.h"

// The sheet in a window-modal dialog over the screen's window, in the screen's scheme.
class DialogHighlightsPresenter final : public HighlightsPresenter {
public:
    void present(InsightsView& screen, const HighlightsData& data, std::function<void()> done) override;
};
