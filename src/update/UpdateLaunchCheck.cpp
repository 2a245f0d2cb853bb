#include "update/UpdateLaunchCheck.h"

#include "platform/Log.h"
#include "update/Versions.h"

QString updateLaunchDecisionName(UpdateLaunchDecision decision)
{
    switch (decision) {
    case UpdateLaunchDecision::none:
        return QStringLiteral("none");
    case UpdateLaunchDecision::show:
        return QStringLiteral("show");
    case UpdateLaunchDecision::deferUntilIdle:
        return QStringLiteral("deferUntilIdle");
    }
    return QStringLiteral("none");
}

std::shared_ptr<UpdateLaunchCheck> UpdateLaunchCheck::make(Operations operations)
{
    return std::shared_ptr<UpdateLaunchCheck>(new UpdateLaunchCheck(std::move(operations)));
}

UpdateLaunchCheck::UpdateLaunchCheck(Operations operations)
    : m_ops(std::move(operations))
{
}

void UpdateLaunchCheck::run()
{
    std::weak_ptr<UpdateLaunchCheck> weak = weak_from_this();
    m_ops.fetch([weak](const std::optional<QByteArray>& body) {
        const auto self = weak.lock();
        if (!self)
            return;
        const std::optional<UpdateFeedEntry> entry = body ? UpdateFeedEntry::decode(*body) : std::nullopt;
        if (entry && self->m_ops.onAvailable) {
            const bool newer = UpdateFeedEntry::isNewer(*entry, self->m_ops.currentVersion, self->m_ops.currentBuild);
            self->m_ops.onAvailable(newer ? entry : std::nullopt);
        }
        self->evaluate(entry, 0);
    });
}

void UpdateLaunchCheck::evaluate(const std::optional<UpdateFeedEntry>& entry, double waited)
{
    const bool enabled = m_ops.notifyEnabled();
    const bool busy = m_ops.isBusy();
    if (!entry || !enabled || m_handledThisLaunch
        || !UpdateFeedEntry::isNewer(*entry, m_ops.currentVersion, m_ops.currentBuild)) {
        m_lastDecision = UpdateLaunchDecision::none;
        return;
    }
    if (busy) {
        m_lastDecision = UpdateLaunchDecision::deferUntilIdle;
        if (waited >= giveUpSeconds) {
            qv::log(QStringLiteral("aggiornamento: app occupata troppo a lungo, niente dialogo in questo lancio"));
            return;
        }
        std::weak_ptr<UpdateLaunchCheck> weak = weak_from_this();
        m_ops.schedule(recheckSeconds, [weak, entry, waited] {
            if (const auto self = weak.lock())
                self->evaluate(entry, waited + recheckSeconds);
        });
        return;
    }
    m_handledThisLaunch = true;
    m_lastDecision = UpdateLaunchDecision::show;
    qv::log(QStringLiteral("aggiornamento: dialogo per ") + entry->version + QStringLiteral(" (attuale ")
        + m_ops.currentVersion + QStringLiteral(")"));
    m_ops.present(*entry, waited > 0);
}
