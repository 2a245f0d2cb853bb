/*
 * Limits writes made without an account by checking stored bytes, then the address's allowance,
 * then the shared one. Allowances refill with elapsed time instead of a timer, and a write is
 * charged only once all three checks pass. One mutex covers all the state; setStoredBytes must
 * supply the existing total before writes are taken, since counting starts from zero.
 */
#include "AnonymousWrites.h"

#include <algorithm>
#include <cmath>

namespace {
// 60 seconds over 240 writes: one write earned each 0.25 seconds.
const std::chrono::duration<double> kEveryonePerWrite
    = std::chrono::duration<double>(std::chrono::minutes(1)) / AnonymousWrites::perMinuteForEveryone;
} // namespace

bool AnonymousWrites::earn(Allowance& allowance, double whole, std::chrono::duration<double> perWrite, Clock::time_point now)
{
    // Fractions are kept: 3 seconds at 2 per write earn 1.5.
    const double earned = std::chrono::duration<double>(now - allowance.at) / perWrite;
    allowance.left = std::min(whole, allowance.left + std::max(0.0, earned));
    allowance.at = now;
    return allowance.left >= 1;
}

int AnonymousWrites::secondsUntilOne(const Allowance& allowance, std::chrono::duration<double> perWrite)
{
    // Rounded up: with 0.25 left at 2 seconds per write, 1.5 becomes 2.
    return std::max(1, int(std::ceil((1 - allowance.left) * perWrite.count())));
}

AnonymousWrites::Verdict AnonymousWrites::take(const std::string& address, std::int64_t bytes, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    if (m_stored + bytes > storedBytesAtMost)
        return { Refusal::storeFull, 0 };
    // Addresses whose allowance is whole again are forgotten.
    if (m_byAddress.size() > 50000)
        std::erase_if(m_byAddress, [now](const auto& entry) { return now - entry.second.at > refill * burst; });
    const auto [at, inserted] = m_byAddress.try_emplace(address, Allowance { double(burst), now });
    Allowance& mine = at->second;
    if (!earn(mine, burst, refill, now))
        return { Refusal::address, secondsUntilOne(mine, refill) };
    if (!m_everyoneStarted) {
        m_everyone.at = now;
        m_everyoneStarted = true;
    }
    if (!earn(m_everyone, perMinuteForEveryone, kEveryonePerWrite, now))
        return { Refusal::everyone, secondsUntilOne(m_everyone, kEveryonePerWrite) };
    mine.left -= 1;
    m_everyone.left -= 1;
    m_stored += bytes;
    return {};
}

void AnonymousWrites::setStoredBytes(std::int64_t bytes)
{
    std::lock_guard guard(m_mutex);
    m_stored = bytes;
}
