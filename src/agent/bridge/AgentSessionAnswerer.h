#pragma once

#include <QString>

// What answers held permission requests (the agent card, while it is shown): whether it shows a session's requests
// at all (a session the user connected).
class AgentSessionAnswerer {
public:
    virtual ~AgentSessionAnswerer() = default;
    [[nodiscard]] virtual bool answers(const QString& sessionID) const = 0;
};
