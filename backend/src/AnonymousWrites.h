#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// What each address may write without an account (feedback, shared words, an assistant's registration):
// a burst, then one more every few seconds. A write beyond it is answered 429 with the wait.
class AnonymousWrites final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int burst = 30;
    static constexpr std::chrono::seconds refill { 2 }; // one write more per this

    // 0: the write may go ahead (it is counted); otherwise the seconds until one may.
    [[nodiscard]] int take(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Allowance {
        double left = burst;
        Clock::time_point at;
    };
    std::mutex m_mutex;
    std::map<std::string, Allowance> m_byAddress;
};
