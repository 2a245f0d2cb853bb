#include "AnonymousWrites.h"

#include <algorithm>
#include <cmath>

int AnonymousWrites::take(const std::string& address, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    // Addresses whose allowance is whole again are forgotten.
    if (m_byAddress.size() > 50000)
        std::erase_if(m_byAddress, [now](const auto& entry) { return now - entry.second.at > refill * burst; });
    const auto [at, inserted] = m_byAddress.try_emplace(address, Allowance { double(burst), now });
    Allowance& allowance = at->second;
    const double earned = std::chrono::duration<double>(now - allowance.at) / std::chrono::duration<double>(refill);
    allowance.left = std::min(double(burst), allowance.left + earned);
    allowance.at = now;
    if (allowance.left >= 1) {
        allowance.left -= 1;
        return 0;
    }
    return std::max(1, int(std::ceil((1 - allowance.left) * double(refill.count()))));
}
