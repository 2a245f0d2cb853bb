#pragma once

#include "overlay/AgentCardPresenter.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class AgentHUDView;
class NonActivatingPanel;

// Puts the agent card on screen in a floating panel that never takes the focus, at the frame the
// overlay gives for its size, and reports clicks, hover and swipes back. The card appears and
// disappears at once: the growing and shrinking animations are not drawn on this desktop.
class HUDCardPresenter final : public AgentCardPresenter {
public:
    explicit HUDCardPresenter(QString name);
    ~HUDCardPresenter() override;
    HUDCardPresenter(const HUDCardPresenter&) = delete;
    HUDCardPresenter& operator=(const HUDCardPresenter&) = delete;

    bool alwaysExpanded = false;

    [[nodiscard]] bool hasPanel() const override;
    [[nodiscard]] bool panelVisible() const override;
    [[nodiscard]] AgentCardView* view() const override;
    [[nodiscard]] bool closing() const override { return false; }
    [[nodiscard]] bool animating() const override { return false; }
    [[nodiscard]] bool builtNotch() const override { return m_builtNotch; }
    void stopFrameAnimation() override { }
    void present(const AgentHUDRender& render) override;
    void close(std::function<void()> completion, std::optional<QRectF> target) override;
    void fadeOutCard(std::function<void()> completion) override;
    void resetCloseMorph(bool notify) override;
    [[nodiscard]] std::optional<QRectF> cardScreenFrame() const override;

    [[nodiscard]] AgentHUDView* cardView() const;
    [[nodiscard]] NonActivatingPanel* panel() const;

private:
    void buildPanelIfNeeded();
    void teardownPanel();
    void hidePanel();

    QString m_name;
    std::unique_ptr<NonActivatingPanel> m_panel;
    QPointer<AgentHUDView> m_view;
    bool m_builtNotch = false;
    std::optional<QRectF> m_cardFrame;
};
