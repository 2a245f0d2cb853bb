#pragma once

#include "core/SlotInventory.h"

#include <functional>

class InsightsView;
struct HighlightsData;

// Presents the highlights sheet of an insights screen's figures; done runs when the sheet closes.
class HighlightsPresenter {
public:
    virtual ~HighlightsPresenter() = default;
    virtual void present(InsightsView& screen, const HighlightsData& data, std::function<void()> done) = 0;
};

// No sheet (logged): done runs at once, so the screen does not count one as open.
class NullHighlightsPresenter final : public HighlightsPresenter, public NullRole {
public:
    void present(InsightsView& screen, const HighlightsData& data, std::function<void()> done) override;
};
