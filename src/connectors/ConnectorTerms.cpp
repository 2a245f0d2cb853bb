/*
 * Keeps a local copy of the account's connector terms and picks from it the words that bias
 * dictation. The due check runs on the caller's thread and captures token and scope, then a
 * background job fetches and stores the list together with its time. That time decides when the
 * next unforced refresh is due.
 */
#include "connectors/ConnectorTerms.h"

#include "core/SettingsKeys.h"

#include "account/AuthTokenStore.h"
#include "connectors/AuthorizedGet.h"
#include "core/AccountScope.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QThreadPool>

#include <mutex>

namespace {

// In seconds: 6 * 3600 = 21600.
constexpr qint64 kRefreshInterval = 21600;

// Held over both writes of a refresh, so that two refreshes ending together cannot mix one's terms
// with the other's time.
std::mutex& connectorTermsLock()
{
    static std::mutex lock;
    return lock;
}

bool biasSwitchedOff(const UserDefaults& defaults)
{
    return !readSetting(defaults, SettingsKeys::connectorBias);
}

} // namespace

namespace ConnectorTerms {

Fetch fetchFromBackend(const QUrl& base)
{
    return [base](const QString& token, bool refresh) {
        return authorizedGetConnectorTerms(base,
            QStringLiteral("/api/connectors/terms") + (refresh ? QStringLiteral("?refresh=1") : QString()), token);
    };
}

std::optional<QDateTime> connectorTermsUpdatedAt(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::connectorTermsUpdated);
}

QStringList storedConnectorTerms(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::connectorTerms);
}

QStringList connectorBiasTerms(const QSet<QString>& excluded, int limit, const UserDefaults& defaults)
{
    QStringList result;
    if (biasSwitchedOff(defaults))
        return result;
    for (const QString& term : storedConnectorTerms(defaults)) {
        // Checked before each append, so a limit of 0 gives an empty list. With limit 2, "Anna",
        // "New York", "Rossi", "Milano" gives "Anna" and "Rossi": the term with a blank does not
        // count.
        if (result.size() >= limit)
            break;
        if (excluded.contains(term.toLower()) || term.contains(QLatin1Char(' ')))
            continue;
        result.append(term);
    }
    return result;
}

void clearConnectorTerms(UserDefaults& defaults)
{
    removeSetting(defaults, SettingsKeys::connectorTerms);
    removeSetting(defaults, SettingsKeys::connectorTermsUpdated);
}

void refreshConnectorTerms(
    const QString& token, bool force, const QString& scope, UserDefaults& defaults, const Fetch& fetch)
{
    const std::optional<QList<ConnectorsClient::Term>> fetched = fetch(token, force);
    if (!fetched) {
        if (force)
            qv::log(QStringLiteral("connettori: termini non ricevuti, tengo quelli salvati"));
        return;
    }
    // An unforced empty reply changes neither terms nor time, so the next check is still due. A
    // forced one goes on and empties the stored list.
    if (fetched->isEmpty() && !force)
        return;
    // The request may take seconds, and these terms belong to the account that asked.
    if (currentAccountScope(defaults) != scope) {
        qv::log(QStringLiteral("connettori: scope cambiato durante il refresh, termini scartati"));
        return;
    }
    QStringList terms;
    for (const auto& term : *fetched)
        terms.append(term.term);
    {
        std::lock_guard lock(connectorTermsLock());
        writeSetting(defaults, inScope(SettingsKeys::connectorTerms, scope), terms);
        writeSetting(defaults, inScope(SettingsKeys::connectorTermsUpdated, scope), QDateTime::currentDateTimeUtc());
    }
    qv::log(QStringLiteral("connettori: %1 termini aggiornati per il bias della dettatura").arg(terms.size()));
}

void refreshConnectorTermsIfDue(bool force, UserDefaults& defaults, const std::optional<QString>& token,
    const Fetch& fetch, const std::function<void(std::function<void()>)>& runInBackground, const QDateTime& now)
{
    if (biasSwitchedOff(defaults))
        return;
    if (!force) {
        const auto updated = connectorTermsUpdatedAt(defaults);
        // An age of 21599 seconds is too fresh, 21600 is due. Without a stored time the refresh is
        // due at once.
        if (updated && updated->secsTo(now) < kRefreshInterval)
            return;
    }
    if (!token || token->isEmpty())
        return;
    const QString scope = currentAccountScope(defaults);
    // The job holds defaults by reference, so the store must outlive it; token, scope and fetch
    // are copies.
    runInBackground([token = *token, force, scope, &defaults, fetch] {
        refreshConnectorTerms(token, force, scope, defaults, fetch);
    });
}

void refreshConnectorTermsIfDue(bool force, UserDefaults& defaults)
{
    refreshConnectorTermsIfDue(force, defaults, authToken(), fetchFromBackend(ConnectorsClient::base()),
        [](std::function<void()> fn) { QThreadPool::globalInstance()->start(std::move(fn)); });
}

} // namespace ConnectorTerms
