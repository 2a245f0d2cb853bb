#pragma once

#include "settings/SettingsMCPGuide.h"

#include <memory>

class MCPGuidePresenter;

// The connect guide's card over the active window, through the program's one presenter.
class OverlaySettingsMCPGuide final : public SettingsMCPGuide {
public:
    explicit OverlaySettingsMCPGuide(std::shared_ptr<MCPGuidePresenter> presenter);

    void present(ConnectorsClient::MCPConnectKind kind) override;
    [[nodiscard]] const std::shared_ptr<MCPGuidePresenter>& presenter() const { return m_presenter; }

private:
    std::shared_ptr<MCPGuidePresenter> m_presenter;
};
