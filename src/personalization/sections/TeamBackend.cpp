#include "personalization/sections/TeamBackend.h"

#include "core/SlotInventory.h"

namespace {
SlotInventory inventoryOf(const TeamBackend& b)
{
    // A structured binding of every member: a member added to the backend must be named here.
    const auto& [fetchTeam, fetchTerms, createTeam, joinTeam, leaveTeam, addTerm, removeTerm] = b;
    return SlotInventory("TeamBackend")
        .slot("fetchTeam", fetchTeam)
        .slot("fetchTerms", fetchTerms)
        .slot("createTeam", createTeam)
        .slot("joinTeam", joinTeam)
        .slot("leaveTeam", leaveTeam)
        .slot("addTerm", addTerm)
        .slot("removeTerm", removeTerm);
}
} // namespace

TeamBackend TeamBackend::at(const QUrl& base)
{
    namespace C = TeamDictionaryClient;
    TeamBackend b;
    b.fetchTeam = [base](const QString& token, auto done) { C::fetchTeam(base, token, std::move(done)); };
    b.fetchTerms = [base](const QString& token, auto done) { C::fetchTerms(base, token, std::move(done)); };
    b.createTeam = [base](const QString& name, const QString& token, auto done) {
        C::createTeam(base, name, token, std::move(done));
    };
    b.joinTeam = [base](const QString& code, const QString& token, auto done) {
        C::joinTeam(base, code, token, std::move(done));
    };
    b.leaveTeam = [base](const QString& token, auto done) { C::leaveTeam(base, token, std::move(done)); };
    b.addTerm = [base](const QString& term, const QString& token, auto done) {
        C::addTerm(base, term, token, std::move(done));
    };
    b.removeTerm = [base](const QString& term, const QString& token, auto done) {
        C::removeTerm(base, term, token, std::move(done));
    };
    return b;
}

TeamBackend TeamBackend::production()
{
    TeamBackend b = at(TeamDictionaryClient::baseURL());
    SlotAudit::check(inventoryOf(b));
    return b;
}
