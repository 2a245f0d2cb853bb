#pragma once

#include <QtGlobal>

#include <functional>

// While the expanded agent card is shown: Return, keypad Enter, Up and Down (without Control,
// Option or Command) go to the card's handler first; a key it used is swallowed, every other key
// reaches the frontmost application unchanged.
class AgentKeyTap final {
public:
    static constexpr quint64 kBlockingModifiers = 0x1C0000; // Control, Option, Command

    AgentKeyTap() = default;
    ~AgentKeyTap();
    AgentKeyTap(const AgentKeyTap&) = delete;
    AgentKeyTap& operator=(const AgentKeyTap&) = delete;

    // Set before start; called on the main thread; true means the key was used. The program's own
    // typed keys never get here: the platform's key tap tells them apart.
    std::function<bool(quint64 keyCode)> onKey;

    void start();
    void stop();
    [[nodiscard]] bool isInstalled() const { return m_installed; }

    // Whether a key-down is offered to onKey at all.
    static bool isOffered(quint64 keyCode, quint64 modifierFlags, bool synthetic);
    // The filter's decision for one key-down: true swallows it.
    bool handleKey(quint64 keyCode, quint64 modifierFlags);

private:
    bool m_installed = false;
};
