/*
 * Builds screenshot scenes of the connect guide, each in its own host widget with the story
 * stopped at a chosen second.
 */
#include "mcpguide/MCPGuideScenes.h"

#include "mcpguide/MCPConnectGuide.h"

namespace MCPGuideScenes {

namespace {

QWidget* guide(ConnectorsClient::MCPConnectKind kind, double t)
{
    // Set before the overlay exists, because MCPDesktopAnimation decides in its constructor
    // whether to start a timer.
    MCPDesktopAnimation::fixedTime() = t;
    auto* host = new QWidget;
    host->setFixedSize(900, 760);
    new MCPConnectGuideOverlay(kind, host);
    return host;
}

} // namespace

QList<UIShots::Scene> scenes()
{
    using ConnectorsClient::MCPConnectKind;
    // At 8.6 the card reads Connected, at 3.9 the prompt is pasted.
    return {
        { QStringLiteral("mcp-guide-claude"), 900, 760,
            [](ColorScheme) { return guide(MCPConnectKind::claude, 8.6); } },
        { QStringLiteral("mcp-guide-chatgpt"), 900, 760,
            [](ColorScheme) { return guide(MCPConnectKind::chatgpt, 3.9); } },
        { QStringLiteral("mcp-guide-claude-reply"), 900, 760,
            [](ColorScheme) { return guide(MCPConnectKind::claude, 5.0); } },
    };
}

} // namespace MCPGuideScenes
