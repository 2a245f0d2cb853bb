/*
 * Passes each team request to the TeamDictionaryClient function of the same name, adding the base
 * URL given at construction. The token comes with each call and is not kept, and the callback is
 * moved on to the client, so no result is looked at or changed here.
 */
#include "personalization/sections/ServerTeamBackend.h"

namespace C = TeamDictionaryClient;

// The base is set once, so requests to another server need another object.
ServerTeamBackend::ServerTeamBackend(QUrl base)
    : m_base(std::move(base))
{
}

void ServerTeamBackend::fetchTeam(const QString& token, Done<std::optional<C::Team>> done)
{
    C::fetchTeam(m_base, token, std::move(done));
}
void ServerTeamBackend::fetchTerms(const QString& token, Done<QList<C::Term>> done)
{
    C::fetchTerms(m_base, token, std::move(done));
}
void ServerTeamBackend::createTeam(const QString& name, const QString& token, Done<C::Team> done)
{
    C::createTeam(m_base, name, token, std::move(done));
}
void ServerTeamBackend::joinTeam(const QString& code, const QString& token, Done<C::Team> done)
{
    C::joinTeam(m_base, code, token, std::move(done));
}
void ServerTeamBackend::leaveTeam(const QString& token, Done<bool> done)
{
    C::leaveTeam(m_base, token, std::move(done));
}
void ServerTeamBackend::addTerm(const QString& term, const QString& token, Done<QString> done)
{
    C::addTerm(m_base, term, token, std::move(done));
}
void ServerTeamBackend::removeTerm(const QString& term, const QString& token, Done<bool> done)
{
    C::removeTerm(m_base, term, token, std::move(done));
}
