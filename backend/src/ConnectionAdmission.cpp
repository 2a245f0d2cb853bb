/*
 * Counts open connections and busy workers per address and in total, and decides from those
 * counts. enter() and work() count only when they answer taken, so each taken verdict needs one
 * leave() or rest() with the same address. Giving back a refused one would uncount another
 * connection or request of that address.
 */
#include "ConnectionAdmission.h"

ConnectionAdmission::ConnectionAdmission(Limits limits)
    : m_limits(limits)
{
}

int ConnectionAdmission::countOf(const std::map<std::string, int>& table, const std::string& address)
{
    const auto found = table.find(address);
    return found == table.end() ? 0 : found->second;
}

void ConnectionAdmission::release(std::map<std::string, int>& table, const std::string& address)
{
    const auto found = table.find(address);
    // An address is dropped at zero, so the tables list only addresses with something counted.
    if (found != table.end() && --found->second <= 0)
        table.erase(found);
}

ConnectionAdmission::Verdict ConnectionAdmission::enter(const std::string& address)
{
    if (m_open >= m_limits.connections)
        return Verdict::full;
    if (address != m_trustedProxy && countOf(m_openFrom, address) >= m_limits.perAddress)
        return Verdict::overShare;
    ++m_openFrom[address];
    ++m_open;
    return Verdict::taken;
}

void ConnectionAdmission::leave(const std::string& address)
{
    if (countOf(m_openFrom, address) == 0)
        return;
    --m_open;
    release(m_openFrom, address);
}

ConnectionAdmission::Verdict ConnectionAdmission::work(
    const std::string& address, const std::function<bool()>& signedIn)
{
    if (m_busy >= m_limits.workers)
        return Verdict::full;
    // With 10 workers, reserve 4 and usersReserve 2: while 0 to 5 are busy anyone gets one, at 6
    // or 7 a new address or a signed-in user, at 8 or 9 a signed-in user alone.
    const bool forUsers = m_busy >= m_limits.workers - m_limits.usersReserve;
    const bool newAddress = address == m_trustedProxy || countOf(m_busyFrom, address) == 0;
    if ((forUsers || (m_busy >= m_limits.workers - m_limits.reserve && !newAddress)) && !signedIn())
        return Verdict::reserved;
    ++m_busyFrom[address];
    ++m_busy;
    return Verdict::taken;
}

void ConnectionAdmission::rest(const std::string& address)
{
    if (countOf(m_busyFrom, address) == 0)
        return;
    --m_busy;
    release(m_busyFrom, address);
}
