#pragma once

#include "agent/bridge/AgentSummaryClient.h"
#include "agent/hud/AgentHUDState.h"
#include "core/SlotInventory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Asks once per notch card for its summary line and keeps the latest answer for that card's key.
// Main thread only.
class AgentSummaryCoordinator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSummaryCoordinator)
public:
    using Requester = std::function<void(const AgentSummaryRequest&, std::function<void(const QString&)>)>;

    explicit AgentSummaryCoordinator(Requester requester, QObject* parent = nullptr);

    // The requester of the running program: the summary client, but only while the user's data-sharing
    // choice allows texts to leave the machine; otherwise the local summary alone.
    static Requester clientRequester(AgentSummaryClient& client, std::function<bool()> sharingAllowed);
    // The stored data-sharing choice ("shareWordsEnabled", on by default).
    static bool sharingAllowedByDefaults();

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
    Requester m_requester;
    std::optional<QString> m_key;
    std::optional<QString> m_text;
    int m_requests = 0;
};
