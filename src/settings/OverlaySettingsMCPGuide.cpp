/*
 * Forwards each request for a connect guide to a presenter it shares ownership of.
 */
#include "settings/OverlaySettingsMCPGuide.h"

#include "mcpguide/MCPConnectGuide.h"

OverlaySettingsMCPGuide::OverlaySettingsMCPGuide(std::shared_ptr<MCPGuidePresenter> presenter)
    : m_presenter(std::move(presenter))
{
}

void OverlaySettingsMCPGuide::present(ConnectorsClient::MCPConnectKind kind)
{
    m_presenter->present(kind);
}
