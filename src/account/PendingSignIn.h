#pragma once

#include <QDateTime>

#include <chrono>
#include <mutex>
#include <optional>

class Clock;

// A sign-in return link is honoured only while a sign-in that this program opened is pending, so
// that no other program can sign the user into a foreign account by opening a crafted link.
// The opener of the browser sign-in calls begin(); the link handler calls accept().
class PendingSignIn final {
public:
    static constexpr std::chrono::minutes window { 15 };

    explicit PendingSignIn(Clock& clock);
    static PendingSignIn& shared();

    void begin();
    // True, once, when a sign-in began within the window; the pending sign-in is then over.
    [[nodiscard]] bool accept();
    [[nodiscard]] bool isPending() const;

private:
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::milliseconds> m_begunAt;
};
