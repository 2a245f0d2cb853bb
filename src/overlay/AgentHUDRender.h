#pragma once

#include <QString>

// The agent card's content as the overlay reads it: whether the card shows, its body, compact or
// expanded form and whether it is a summary card. The card itself owns the rest of its content.
struct AgentHUDRender {
    bool isVisible = false;
    QString body;
    bool compact = false;
    QString expandedBody;
    bool summaryCard = false;
};
