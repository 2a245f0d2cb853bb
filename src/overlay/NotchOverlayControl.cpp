/*
 * Gives a home without wings a control it can drive like a real one. Commands do nothing, queries
 * answer no or none, and no state is kept, so calls may come in any order.
 */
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
    void showText(const NotchText&, std::function<void()> completion) override
    {
        // Runs before showText returns, so a caller waiting for the words to go is not left
        // hanging. Calling an empty std::function would throw, hence the test.
        if (completion)
            completion();
    }
    void replaceText(const NotchText&, std::function<void()> completion) override
    {
        if (completion)
            completion();
    }
    void showCheck() override { }
    void closeIfIdle() override { }
    void setHoverMonitoring(bool) override { }
    bool isHoverMonitoring() const override { return false; }
    bool isPanelVisible() const override { return false; }
    std::optional<NotchHover::Wings> hoverWings(QPointF) const override { return std::nullopt; }
    void hoverExpand() override { }
};
} // namespace

std::shared_ptr<NotchOverlayControl> NotchOverlayControl::makeNull()
{
    return std::make_shared<NullNotchOverlay>();
}
