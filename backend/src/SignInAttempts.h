#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// Limits on guessing passwords, for every road that checks one (the API's sign-in, the sign-in page, an
// assistant's authorization). An attempt is counted when it is taken, before its password is checked, so
// guesses sent together cannot all slip through before the first failure is known; only a few checks per
// account and per address run at once. After a few free failures each address, and each account, must
// wait longer before its next attempt (2 s, 4 s, 8 s …); an attempt inside that wait is refused without a
// check. An address that signed in to the account before is not held by the account's wait (an attacker
// cannot keep its user out), but its own failures on that account still count and still slow it down.
// Failures are forgotten a while after the last one.
class SignInAttempts final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int freeFailures = 5;
    static constexpr int checksPerAccount = 4; // password checks of one account running at once
    static constexpr int checksPerAddress = 8; // ... from one address
    static constexpr std::chrono::seconds longestAddressWait { 300 };
    static constexpr std::chrono::seconds longestAccountWait { 60 };
    static constexpr std::chrono::minutes forgetAfter { 15 };

    enum class Outcome { right, wrong, unchecked };
    struct Admission {
        // 0: the attempt is taken (counted, and in flight until finish()); otherwise the seconds to wait.
        int retryAfter = 0;
        [[nodiscard]] bool taken() const { return retryAfter == 0; }
    };
    // Takes an attempt for this e-mail from this address, or says how long to wait first.
    [[nodiscard]] Admission begin(
        const QString& emailKey, const std::string& address, Clock::time_point now = Clock::now());
    // How a taken attempt ended: a right password forgives the account's failures and makes the address
    // known to it; a wrong one (or an unknown e-mail) stays counted, and its wait runs from now, when the
    // guesser learns the answer (a slow check does not use up the wait); one that was never checked (the
    // hashing queue was full, the store failed) is not counted.
    void finish(
        const QString& emailKey, const std::string& address, Outcome outcome, Clock::time_point now = Clock::now());
    // The address is known to the account from now on (its sign-up).
    void remember(const QString& emailKey, const std::string& address);

private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
        Clock::time_point before; // last, before the latest attempt was counted: what an uncounted one restores
    };
    static std::chrono::seconds waitAfter(const Failures& failures, std::chrono::seconds longest);
    static Clock::duration waitIn(const Failures* failures, std::chrono::seconds longest, Clock::time_point now);
    static void count(Failures& failures, Clock::time_point now);
    template <typename Key> void prune(std::map<Key, Failures>& table, Clock::time_point now);

    using Pair = std::pair<QString, std::string>;
    std::mutex m_mutex;
    std::map<std::string, Failures> m_byAddress;
    std::map<QString, Failures> m_byAccount;
    std::map<Pair, Failures> m_byPair; // a known address's own failures on that account
    std::map<std::string, int> m_checkingFromAddress;
    std::map<QString, int> m_checkingAccount;
    std::set<Pair> m_known;
};
