/*
 * Stands in for a missing account and server: token() is empty, which stops the refresher before
 * it asks, and a direct fetch completes with offline before returning.
 */
#include "personalization/team/TeamTermsSource.h"

#include "platform/Log.h"

#include <utility>

std::optional<QString> NullTeamTermsSource::token() const
{
    // exchange() yields the previous value, so only the first call logs.
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("team: nessun account per i termini del team, non li aggiorno"));
    return std::nullopt;
}

QString NullTeamTermsSource::scope() const
{
    return QStringLiteral("anon");
}

void NullTeamTermsSource::fetchTerms(const QString&, TeamDictionaryClient::Completion<Terms> done)
{
    qv::log(QStringLiteral("team: nessun server per i termini del team"));
    done(TeamDictionaryClient::Failure::offline);
}
