#pragma once

#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

class Clock;

// The browser sign-in this program started, the only one whose return it honours. Each sign-in gets a random state
// and a random verifier: the sign-in page is given the state and the verifier's SHA-256 (S256) and hands back a
// one-time code bound to both; only this program, which alone knows the verifier, can trade that code for a token.
// A return with another state (a crafted link, another user's sign-in posted to the loopback return) is refused.
// The opener of the browser sign-in calls begin(); the return's handler asks for the verifier of the state it got.
class PendingSignIn final {
public:
    static constexpr std::chrono::minutes window { 15 };

    // What the sign-in page is given: the state and the S256 challenge (base64url, no padding).
    struct Start {
        QString state;
        QString challenge;
    };

    explicit PendingSignIn(Clock& clock);

    // A new sign-in with its own state and verifier; an earlier one that has not returned is given up.
    Start begin();
    // The sign-in under way, within the window; none otherwise.
    [[nodiscard]] std::optional<Start> current() const;
    // The verifier of the sign-in under way when the state is its own; none for any other state, a sign-in that
    // finished, or one begun longer ago than the window.
    [[nodiscard]] std::optional<QString> verifierFor(const QString& state) const;
    // The verifier as above, for the one return that now trades its code: until release(), another return with the
    // same state is refused as used.
    [[nodiscard]] std::optional<QString> claim(const QString& state);
    // The trade failed: the sign-in waits for its return again.
    void release(const QString& state);
    // The sign-in with this state is done: its state is good no more.
    void finish(const QString& state);
    [[nodiscard]] bool isPending() const;

    // The S256 challenge of a verifier.
    [[nodiscard]] static QString challengeOf(const QString& verifier);

private:
    [[nodiscard]] bool withinWindow() const;

    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::milliseconds> m_begunAt;
    QString m_state;
    QString m_verifier;
    bool m_claimed = false;
};
