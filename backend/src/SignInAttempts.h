#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// Limits on guessing passwords, for every road that checks one (the API's sign-in, the sign-in page, an
// assistant's authorization). After a few free failures each address, and each account, must wait longer
// before its next attempt (2 s, 4 s, 8 s …); an attempt inside that wait is refused without a check. The
// account's wait stays short, and neither applies to an address that signed in to that account before:
// an attacker cannot keep its user out. Failures are forgotten a while after the last one.
class SignInAttempts final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int freeFailures = 5;
    static constexpr std::chrono::seconds longestAddressWait { 300 };
    static constexpr std::chrono::seconds longestAccountWait { 60 };
    static constexpr std::chrono::minutes forgetAfter { 15 };

    // Seconds to wait before an attempt for this e-mail from this address is taken; 0: take it now. Attempts
    // checked at once are bounded by the password hashing queue, not here.
    [[nodiscard]] int waitBefore(
        const QString& emailKey, const std::string& address, Clock::time_point now = Clock::now());
    // A wrong password (or an unknown e-mail).
    void failed(const QString& emailKey, const std::string& address, Clock::time_point now = Clock::now());
    // The right password: the account's failures are forgiven, and this address is known to it from now on.
    void succeeded(const QString& emailKey, const std::string& address);

private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
    };
    static std::chrono::seconds waitAfter(const Failures& failures, std::chrono::seconds longest);
    template <typename Key> void prune(std::map<Key, Failures>& table, Clock::time_point now);

    std::mutex m_mutex;
    std::map<std::string, Failures> m_byAddress;
    std::map<QString, Failures> m_byAccount;
    std::set<std::pair<QString, std::string>> m_known;
};
