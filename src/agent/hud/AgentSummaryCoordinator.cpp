/*
 * Keeps one summary line per card key. A new key drops the old text and, unless the card is a
 * permission, starts one request whose answers overwrite the text.
 */
#include "agent/hud/AgentSummaryCoordinator.h"

#include "agent/hud/AgentNotchCardState.h"

#include <QMetaMethod>
#include <QPointer>

#include <memory>

SlotInventory AgentSummaryCoordinator::slotInventory() const
{
    return SlotInventory("AgentSummaryCoordinator")
        .slot("updated", isSignalConnected(QMetaMethod::fromSignal(&AgentSummaryCoordinator::updated)));
}

AgentSummaryCoordinator::AgentSummaryCoordinator(std::shared_ptr<AgentSummaryRequester> requester, QObject* parent)
    : QObject(parent)
    , m_requester(std::move(requester))
{
}

void AgentSummaryCoordinator::update(const std::optional<QString>& key, const AgentHUDState& state)
{
    if (!key || key == m_key)
        return;
    // Leaves before the key is stored, so the same key is tried again on the next update.
    const auto request = summaryRequest(state);
    if (!request)
        return;
    m_key = key;
    m_text.reset();
    if (request->kind == AgentSummaryKind::permission)
        return;
    ++m_requests;
    // Tells an answer given inside request, which is only stored, from a later one, which is
    // signalled if it changes the text.
    auto inCall = std::make_shared<bool>(true);
    QPointer<AgentSummaryCoordinator> self(this);
    const QString callKey = *key;
    m_requester->request(*request, [self, inCall, callKey](const QString& text) {
        if (!self || self->m_key != callKey)
            return;
        const bool same = self->m_text == text;
        self->m_text = text;
        if (!*inCall && !same)
            Q_EMIT self->updated(text);
        *inCall = false;
    });
    *inCall = false;
}
