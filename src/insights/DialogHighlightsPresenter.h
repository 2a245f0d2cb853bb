#pragma once

#include "insights/HighlightsPresenter.h"

class Scheduler;
class UserDefaults;

// The sheet in a window-modal dialog over the screen's window, in the screen's scheme; its colour in defaults, its
// card's icons on scheduler (both outlive the presenter).
class DialogHighlightsPresenter final : public HighlightsPresenter {
public:
    DialogHighlightsPresenter(UserDefaults& defaults, Scheduler& scheduler);
    void present(InsightsView& screen, const HighlightsData& data, std::function<void()> done) override;

private:
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
};
