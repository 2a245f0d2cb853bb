#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What may be written without an account (feedback, shared words, an assistant's registration): each address
// a burst, then one more every few seconds; everybody together a number per minute; and all of it together
// no more than a store's worth of bytes. Many addresses at once can neither flood the service nor fill its
// disk.
class AnonymousWrites final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int burst = 30;
    static constexpr std::chrono::seconds refill { 2 }; // one write more per this, per address
    static constexpr int perMinuteForEveryone = 240;
    static constexpr std::int64_t storedBytesAtMost = 128LL * 1024 * 1024;

    enum class Refusal {
        none,
        address, // this address wrote its share: wait retryAfter
        everyone, // the service took its share of writes this minute: wait retryAfter
        storeFull, // what writes without an account keep has reached its size
    };
    struct Verdict {
        Refusal refusal = Refusal::none;
        int retryAfter = 0;
    };
    // Takes a write of that many bytes from that address when every allowance has room (it is counted).
    [[nodiscard]] Verdict take(const std::string& address, std::int64_t bytes, Clock::time_point now = Clock::now());
    // What the store holds already (at the start: the writes kept by earlier runs).
    void setStoredBytes(std::int64_t bytes);

private:
    struct Allowance {
        double left = 0;
        Clock::time_point at;
    };
    // Adds what was earned since the last look; true when one write is left.
    static bool earn(Allowance& allowance, double whole, std::chrono::duration<double> perWrite, Clock::time_point now);
    static int secondsUntilOne(const Allowance& allowance, std::chrono::duration<double> perWrite);

    std::mutex m_mutex;
    std::map<std::string, Allowance> m_byAddress;
    Allowance m_everyone { double(perMinuteForEveryone), {} };
    bool m_everyoneStarted = false;
    std::int64_t m_stored = 0;
};
