#pragma once

#include <QList>

// Who takes the dictation shortcut before a dictation would. While a claimant holds the keys (the onboarding's
// microphone test), the shortcut's presses go to it and the dictation commands from outside are dropped; the
// capture control offers it every press first. Main thread only.
class DictationKeyClaims final {
public:
    class Claimant {
    public:
        virtual ~Claimant() = default;
        // Whether it follows the global shortcut now (it may hold the keys yet follow another key).
        [[nodiscard]] virtual bool followsShortcut() const = 0;
        virtual void shortcutChanged(bool down) = 0;
    };

    // A claimant holds the keys from claim() until release() (each at most once: a second claim does nothing).
    void claim(Claimant& claimant);
    void release(Claimant& claimant);
    [[nodiscard]] bool claimed() const { return !m_claimants.isEmpty(); }
    // The shortcut's press or release: true when a claimant took it, and no dictation may hear it then.
    bool offer(bool down);

private:
    QList<Claimant*> m_claimants;
};
