#pragma once

#include "core/SlotInventory.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/caret/CaretLocator.h"

#include <functional>
#include <memory>

class CaretAccess;
class CaretIndicator;

// The caret indicator as the home drives it: locates the caret through the accessibility layer
// when a recording starts (only while the user's "caretIndicator" setting is on) and shows the
// indicator beside it, or hands the phase to the pill.
class CaretIndicatorHome final : public CaretIndicatorControl {
public:
    using Locate = std::function<CaretLocator::CaretDiagnosis()>;
    // indicator: the one it shows, never empty. locate: none finds no caret (logged), so the pill takes the phase.
    explicit CaretIndicatorHome(std::shared_ptr<CaretIndicator> indicator, Locate locate);

    // The real locator: through the accessibility layer given, on the current screens, with the fonts of the
    // applications.
    [[nodiscard]] static Locate accessLocator(std::shared_ptr<CaretAccess> access);

    bool showListening() override;
    void showWriting() override;
    void hide() override;
    // A phase is shown, beside the caret or through the pill.
    [[nodiscard]] bool isShowing() const override;

    // The microphone level for the bars, and the word count of the writing phase.
    void setLevelProvider(std::function<float()> level) override;
    void setWords(std::optional<int> words) override;
    [[nodiscard]] CaretIndicator& indicator() const { return *m_indicator; }
    // The locator, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

private:
    std::shared_ptr<CaretIndicator> m_indicator;
    Locate m_locate;
};
