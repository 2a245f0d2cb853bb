#pragma once

#include "overlay/NotchOverlayControl.h"

class NotchOverlay;

// The notch wings as the home drives them.
class NotchOverlayHome final : public NotchOverlayControl {
public:
    // overlay: the wings the program's start hands to the home.
    explicit NotchOverlayHome(NotchOverlay& overlay);

    void open(Look look) override;
    void close() override;
    void hideNow() override;
    [[nodiscard]] bool isPanelVisible() const override;
    void setHoverBoost(bool on) override;
    [[nodiscard]] bool isHoverExpanded() const override;
    void endHoverExpand() override;
    [[nodiscard]] bool holdsGreeting() const override;
    void clearText() override;
    void showError() override;
    void showText(const NotchText& text, std::function<void()> completion) override;
    void replaceText(const NotchText& text, std::function<void()> completion) override;
    void showCheck() override;
    void closeIfIdle() override;
    // Whether the home's pointer poll should offer the hover expansion; the poll itself is the home's.
    void setHoverMonitoring(bool on) override { m_hoverMonitoring = on; }
    [[nodiscard]] bool isHoverMonitoring() const override { return m_hoverMonitoring; }
    void setLevelProvider(std::function<float()> level) override;
    [[nodiscard]] std::optional<NotchHover::Wings> hoverWings(QPointF pointer) const override;
    void hoverExpand() override;

    [[nodiscard]] const NotchOverlay& overlay() const { return m_overlay; }

private:
    NotchOverlay& m_overlay;
    bool m_hoverMonitoring = false;
};
