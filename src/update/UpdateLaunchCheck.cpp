/*
 * Turns the update feed into at most one offer per launch. run() has the host fetch the body,
 * decodes it, tells listeners through feedRead whether the entry is newer, then hands it to
 * evaluate(), which offers, drops or postpones it. While the program is busy evaluate()
 * reschedules itself, carrying the entry and the seconds waited in the callback rather than in
 * members. A host may answer inside fetchFeed, as the null one does, so listeners connect before
 * run().
 */
#include "update/UpdateLaunchCheck.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "update/Versions.h"

#include <QMetaMethod>

#include <chrono>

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

std::shared_ptr<UpdateLaunchCheck> UpdateLaunchCheck::make(std::shared_ptr<UpdateLaunchHost> host, Scheduler& scheduler,
    const QString& currentVersion, const std::optional<QString>& currentBuild)
{
    // std::make_shared cannot reach the private constructor. A shared owner is required, because
    // weak_from_this() yields an empty pointer without one and the callbacks would then do
    // nothing.
    return std::shared_ptr<UpdateLaunchCheck>(
        new UpdateLaunchCheck(std::move(host), scheduler, currentVersion, currentBuild));
}

// A null host is swapped for the null object, so m_host is called without checks. The scheduler is
// kept by reference and must outlive this object.
UpdateLaunchCheck::UpdateLaunchCheck(std::shared_ptr<UpdateLaunchHost> host, Scheduler& scheduler,
    const QString& currentVersion, const std::optional<QString>& currentBuild)
    : m_host(host ? std::move(host) : std::make_shared<NullUpdateLaunchHost>())
    , m_scheduler(scheduler)
    , m_currentVersion(currentVersion)
    , m_currentBuild(currentBuild)
{
}

SlotInventory UpdateLaunchCheck::slotInventory() const
{
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("UpdateLaunchCheck")
        .role("host", m_host)
        .slot("feedRead", heard(&UpdateLaunchCheck::feedRead))
        .slot("offerDue", heard(&UpdateLaunchCheck::offerDue));
}

void UpdateLaunchCheck::run()
{
    std::weak_ptr<UpdateLaunchCheck> weak = weak_from_this();
    m_host->fetchFeed([weak](const std::optional<QByteArray>& body) {
        const auto self = weak.lock();
        if (!self)
            return;
        // A failed fetch and an undecodable body both end as no entry and emit no feedRead; an
        // entry that is not newer does emit it, with nothing inside.
        const std::optional<UpdateFeedEntry> entry = body ? UpdateFeedEntry::decode(*body) : std::nullopt;
        if (entry) {
            const bool newer = UpdateFeedEntry::isNewer(*entry, self->m_currentVersion, self->m_currentBuild);
            Q_EMIT self->feedRead(newer ? entry : std::nullopt);
        }
        // Called without an entry too, so m_lastDecision falls back to none.
        self->evaluate(entry, 0);
    });
}

void UpdateLaunchCheck::evaluate(const std::optional<UpdateFeedEntry>& entry, double waited)
{
    // Asked again at each re-check, so turning notices off during the wait ends it.
    const bool enabled = m_host->notifyEnabled();
    const bool busy = m_host->isBusy();
    if (!entry || !enabled || m_handledThisLaunch
        || !UpdateFeedEntry::isNewer(*entry, m_currentVersion, m_currentBuild)) {
        m_lastDecision = UpdateLaunchDecision::none;
        return;
    }
    if (busy) {
        m_lastDecision = UpdateLaunchDecision::deferUntilIdle;
        // waited adds up re-check intervals: 0, 2, 4 and so on up to 10800, where a program still
        // busy gets no further re-check. One that is idle at that point still gets its offer.
        if (waited >= giveUpSeconds) {
            qv::log(QStringLiteral("aggiornamento: app occupata troppo a lungo, niente dialogo in questo lancio"));
            return;
        }
        std::weak_ptr<UpdateLaunchCheck> weak = weak_from_this();
        m_scheduler.schedule(std::chrono::milliseconds(qint64(recheckSeconds * 1000)), [weak, entry, waited] {
            if (const auto self = weak.lock())
                self->evaluate(entry, waited + recheckSeconds);
        });
        return;
    }
    // Set before the signal, so a listener that re-enters evaluate() gets none instead of a second
    // offer.
    m_handledThisLaunch = true;
    m_lastDecision = UpdateLaunchDecision::show;
    qv::log(QStringLiteral("aggiornamento: dialogo per ") + entry->version + QStringLiteral(" (attuale ")
        + m_currentVersion + QStringLiteral(")"));
    Q_EMIT offerDue(*entry, waited > 0);
}
