/*
 * Stands in where no team backend is connected: each request is logged by name and answered with
 * the offline failure, without touching the network. The arguments are ignored, tokens included,
 * and none of them reaches the log.
 */
#include "personalization/sections/TeamBackend.h"

#include "platform/Log.h"

namespace {
// The completion runs before the request method returns, so a caller must have its own state ready
// before it asks.
template <class T> void refuse(const char* request, const TeamBackend::Done<T>& done)
{
    qv::log(QStringLiteral("team: nessun backend collegato, richiesta %1 non inviata").arg(QLatin1String(request)));
    done(TeamDictionaryClient::Failure::offline);
}
} // namespace

void NullTeamBackend::fetchTeam(const QString&, Done<std::optional<TeamDictionaryClient::Team>> done)
{
    refuse("fetchTeam", done);
}
void NullTeamBackend::fetchTerms(const QString&, Done<QList<TeamDictionaryClient::Term>> done)
{
    refuse("fetchTerms", done);
}
void NullTeamBackend::createTeam(const QString&, const QString&, Done<TeamDictionaryClient::Team> done)
{
    refuse("createTeam", done);
}
void NullTeamBackend::joinTeam(const QString&, const QString&, Done<TeamDictionaryClient::Team> done)
{
    refuse("joinTeam", done);
}
void NullTeamBackend::leaveTeam(const QString&, Done<bool> done)
{
    refuse("leaveTeam", done);
}
void NullTeamBackend::addTerm(const QString&, const QString&, Done<QString> done)
{
    refuse("addTerm", done);
}
void NullTeamBackend::removeTerm(const QString&, const QString&, Done<bool> done)
{
    refuse("removeTerm", done);
}
