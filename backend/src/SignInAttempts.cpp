#include "SignInAttempts.h"

#include <algorithm>

namespace {
// Beyond this many remembered addresses or accounts the forgotten ones are dropped first.
constexpr size_t kPruneAbove = 50000;

// One check fewer in flight; the entry goes when none is left.
template <typename Key> void release(std::map<Key, int>& checking, const Key& key)
{
    const auto at = checking.find(key);
    if (at != checking.end() && --at->second <= 0)
        checking.erase(at);
}

// An attempt counted when it was taken that turned out not to be a failure.
template <typename Table, typename Key> void uncount(Table& table, const Key& key)
{
    if (const auto at = table.find(key); at != table.end() && at->second.count > 0) {
        --at->second.count;
        at->second.last = at->second.before;
    }
}

// A counted failure whose answer is out: the wait after it starts now.
template <typename Table, typename Key>
void answered(Table& table, const Key& key, std::chrono::steady_clock::time_point now)
{
    if (const auto at = table.find(key); at != table.end() && at->second.count > 0)
        at->second.last = std::max(at->second.last, now);
}
} // namespace

std::chrono::seconds SignInAttempts::waitAfter(const Failures& failures, std::chrono::seconds longest)
{
    if (failures.count < freeFailures)
        return std::chrono::seconds(0);
    const int doublings = std::min(failures.count - freeFailures + 1, 20);
    return std::min(longest, std::chrono::seconds(1LL << doublings));
}

SignInAttempts::Clock::duration SignInAttempts::waitIn(
    const Failures* failures, std::chrono::seconds longest, Clock::time_point now)
{
    if (!failures || now - failures->last > forgetAfter)
        return Clock::duration::zero();
    return failures->last + waitAfter(*failures, longest) - now;
}

void SignInAttempts::count(Failures& failures, Clock::time_point now)
{
    if (now - failures.last > forgetAfter)
        failures.count = 0;
    ++failures.count;
    failures.before = failures.last;
    failures.last = now;
}

template <typename Key> void SignInAttempts::prune(std::map<Key, Failures>& table, Clock::time_point now)
{
    if (table.size() <= kPruneAbove)
        return;
    std::erase_if(table, [now](const auto& entry) { return now - entry.second.last > forgetAfter; });
}

SignInAttempts::Admission SignInAttempts::begin(
    const QString& emailKey, const std::string& address, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    prune(m_byAddress, now);
    prune(m_byAccount, now);
    prune(m_byPair, now);
    const Pair pair { emailKey, address };
    const auto find = [](auto& table, const auto& key) {
        const auto at = table.find(key);
        return at == table.end() ? nullptr : &at->second;
    };
    Clock::duration wait;
    if (m_known.contains(pair)) {
        // The account's own user, from where they signed in before, answers only for its own failures.
        wait = waitIn(find(m_byPair, pair), longestAccountWait, now);
    } else {
        wait = std::max(waitIn(find(m_byAddress, address), longestAddressWait, now),
            waitIn(find(m_byAccount, emailKey), longestAccountWait, now));
    }
    if (wait > Clock::duration::zero())
        return { int(std::chrono::ceil<std::chrono::seconds>(wait).count()) };
    // Checks already running are failures not yet known: a burst waits for them instead of joining them.
    const auto checkingAccount = m_checkingAccount.find(emailKey);
    const auto checkingAddress = m_checkingFromAddress.find(address);
    if ((checkingAccount != m_checkingAccount.end() && checkingAccount->second >= checksPerAccount)
        || (checkingAddress != m_checkingFromAddress.end() && checkingAddress->second >= checksPerAddress))
        return { 1 };
    count(m_byAddress[address], now);
    count(m_byAccount[emailKey], now);
    count(m_byPair[pair], now);
    ++m_checkingAccount[emailKey];
    ++m_checkingFromAddress[address];
    return { 0 };
}

void SignInAttempts::finish(const QString& emailKey, const std::string& address, Outcome outcome, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    release(m_checkingAccount, emailKey);
    release(m_checkingFromAddress, address);
    const Pair pair { emailKey, address };
    switch (outcome) {
    case Outcome::wrong:
        answered(m_byAccount, emailKey, now);
        answered(m_byAddress, address, now);
        answered(m_byPair, pair, now);
        return;
    case Outcome::unchecked:
        uncount(m_byAccount, emailKey);
        uncount(m_byAddress, address);
        uncount(m_byPair, pair);
        return;
    case Outcome::right:
        // The address keeps its earlier failures: a right password for one account does not buy guesses at
        // others.
        uncount(m_byAddress, address);
        m_byAccount.erase(emailKey);
        m_byPair.erase(pair);
        break;
    }
    if (m_known.size() > kPruneAbove)
        m_known.clear();
    m_known.insert(pair);
}

void SignInAttempts::remember(const QString& emailKey, const std::string& address)
{
    std::lock_guard guard(m_mutex);
    if (m_known.size() > kPruneAbove)
        m_known.clear();
    m_known.insert({ emailKey, address });
}
