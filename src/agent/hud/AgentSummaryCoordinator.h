#pragma once

#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentSummaryRequester.h"
#include "core/SlotInventory.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Asks once per notch card for its summary line and keeps the latest answer for that card's key.
// Main thread only.
class AgentSummaryCoordinator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSummaryCoordinator)
public:
    explicit AgentSummaryCoordinator(std::shared_ptr<AgentSummaryRequester> requester, QObject* parent = nullptr);

    void update(const std::optional<QString>& key, const AgentHUDState& state);

    [[nodiscard]] const std::optional<QString>& key() const { return m_key; }
    [[nodiscard]] const std::optional<QString>& text() const { return m_text; }
    [[nodiscard]] int requests() const { return m_requests; }
    // Whether updated is heard (for the wiring's check).
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // A later answer changed the current card's summary line.
    void updated(const QString& text);

private:
    const std::shared_ptr<AgentSummaryRequester> m_requester;
    std::optional<QString> m_key;
    std::optional<QString> m_text;
    int m_requests = 0;
};
