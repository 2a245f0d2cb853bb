/*
 * Supplies an indicator that does nothing: showListening() answers false, so its caller sees no
 * fall-back, and no signal is emitted here.
 */
#include "overlay/CaretIndicatorControl.h"

namespace {
class NullCaretIndicator final : public CaretIndicatorControl {
public:
    bool showListening() override { return false; }
    void showWriting() override { }
    void hide() override { }
    bool isShowing() const override { return false; }
};
} // namespace

std::shared_ptr<CaretIndicatorControl> CaretIndicatorControl::makeNull()
{
    return std::make_shared<NullCaretIndicator>();
}
