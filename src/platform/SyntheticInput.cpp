/*
 * Answers from two atomics, a count of open posting spans and the end time of the latest one.
 */
#include "platform/SyntheticInput.h"

#include <atomic>

namespace SyntheticInput {
namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr auto kGrace = std::chrono::milliseconds(300);
std::atomic<int> g_posting { 0 };
std::atomic<SteadyClock::rep> g_lastEnd { 0 };
} // namespace

void beginPosting()
{
    g_posting.fetch_add(1);
}

void endPosting()
{
    // The time goes in before the count drops: between the two steps a query still sees an open
    // span.
    g_lastEnd.store(SteadyClock::now().time_since_epoch().count());
    g_posting.fetch_sub(1);
}

bool isOwnSyntheticEventNow()
{
    if (g_posting.load() > 0)
        return true;
    const auto lastEnd = SteadyClock::time_point(SteadyClock::duration(g_lastEnd.load()));
    return lastEnd.time_since_epoch().count() != 0 && SteadyClock::now() - lastEnd < kGrace;
}

} // namespace SyntheticInput
