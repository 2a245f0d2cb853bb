#include "SignInAttempts.h"

#include <algorithm>

namespace {
// Beyond this many remembered addresses or accounts the forgotten ones are dropped first.
constexpr size_t kPruneAbove = 50000;
} // namespace

std::chrono::seconds SignInAttempts::waitAfter(const Failures& failures, std::chrono::seconds longest)
{
    if (failures.count < freeFailures)
        return std::chrono::seconds(0);
    const int doublings = std::min(failures.count - freeFailures + 1, 20);
    return std::min(longest, std::chrono::seconds(1LL << doublings));
}

template <typename Key> void SignInAttempts::prune(std::map<Key, Failures>& table, Clock::time_point now)
{
    if (table.size() <= kPruneAbove)
        return;
    std::erase_if(table, [now](const auto& entry) { return now - entry.second.last > forgetAfter; });
}

int SignInAttempts::waitBefore(const QString& emailKey, const std::string& address, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    // The account's own user, from where they signed in before, is never kept waiting.
    if (m_known.contains({ emailKey, address }))
        return 0;
    auto wait = Clock::duration::zero();
    if (const auto at = m_byAddress.find(address); at != m_byAddress.end() && now - at->second.last <= forgetAfter)
        wait = at->second.last + waitAfter(at->second, longestAddressWait) - now;
    if (const auto at = m_byAccount.find(emailKey); at != m_byAccount.end() && now - at->second.last <= forgetAfter)
        wait = std::max(wait, at->second.last + waitAfter(at->second, longestAccountWait) - now);
    return wait > Clock::duration::zero() ? int(std::chrono::ceil<std::chrono::seconds>(wait).count()) : 0;
}

void SignInAttempts::failed(const QString& emailKey, const std::string& address, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    prune(m_byAddress, now);
    prune(m_byAccount, now);
    for (Failures* failures : { &m_byAddress[address], &m_byAccount[emailKey] }) {
        if (now - failures->last > forgetAfter)
            failures->count = 0;
        ++failures->count;
        failures->last = now;
    }
}

void SignInAttempts::succeeded(const QString& emailKey, const std::string& address)
{
    std::lock_guard guard(m_mutex);
    // The address keeps its failures: a right password for one account does not buy guesses at others.
    m_byAccount.erase(emailKey);
    if (m_known.size() > kPruneAbove)
        m_known.clear();
    m_known.insert({ emailKey, address });
}
