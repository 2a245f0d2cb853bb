#include "overlay/NotchOverlayControl.h"

namespace {
class NullNotchOverlay final : public NotchOverlayControl {
public:
    void open(Look) override { }
    void close() override { }
    void hideNow() override { }
    void setHoverBoost(bool) override { }
    bool isHoverExpanded() const override { return false; }
    void endHoverExpand() override { }
    bool holdsGreeting() const override { return false; }
    void clearText() override { }
    void showError() override { }
    void setHoverMonitoring(bool) override { }
    bool isHoverMonitoring() const override { return false; }
};
} // namespace

std::shared_ptr<NotchOverlayControl> NotchOverlayControl::makeNull()
{
    return std::make_shared<NullNotchOverlay>();
}
