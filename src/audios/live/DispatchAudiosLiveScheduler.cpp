/*
 * Runs delayed blocks on a serial queue, each paired with a flag that the returned timer sets to
 * cancel it.
 */
#include "audios/live/DispatchAudiosLiveScheduler.h"

#include <atomic>
#include <chrono>

namespace {
class FlagTimer final : public AudiosLiveTimer {
public:
    void cancel() override { cancelled->store(true); }
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};
} // namespace

DispatchAudiosLiveScheduler::DispatchAudiosLiveScheduler() = default;

std::shared_ptr<AudiosLiveTimer> DispatchAudiosLiveScheduler::schedule(double seconds, std::function<void()> block)
{
    auto timer = std::make_shared<FlagTimer>();
    // Negative delays become 0 and fractions of a millisecond are cut: 1.5 s gives 1500 ms, -2 s
    // gives 0.
    const auto delay = std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
    // The block holds the flag itself, so dropping the timer without cancel() does not stop it.
    m_queue.asyncAfter(delay, [cancelled = timer->cancelled, block = std::move(block)] {
        if (!cancelled->load())
            block();
    });
    return timer;
}
