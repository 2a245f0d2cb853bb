#pragma once

#include <QtGlobal>

#include <memory>

class KeyTap;

// What the expanded agent card does with a key the tap offers it. Called on the main thread; the program's own
// typed keys never get here: the platform's key tap tells them apart.
class AgentCardKeys {
public:
    virtual ~AgentCardKeys() = default;
    // True when the card used the key.
    virtual bool keyPressed(quint64 keyCode) = 0;
};

// While the expanded agent card is shown: Return, keypad Enter, Up and Down (without Control,
// Option or Command) go to the card's keys first; a key it used is swallowed, every other key
// reaches the frontmost application unchanged. The filter is the desktop's key tap it is handed (none: the
// platform's Null one, said in the log, and the card then takes no keys).
class AgentKeyTap final {
public:
    static constexpr quint64 kBlockingModifiers = 0x1C0000; // Control, Option, Command

    AgentKeyTap(AgentCardKeys& keys, std::shared_ptr<KeyTap> tap);
    ~AgentKeyTap();
    AgentKeyTap(const AgentKeyTap&) = delete;
    AgentKeyTap& operator=(const AgentKeyTap&) = delete;

    [[nodiscard]] const AgentCardKeys& keys() const { return m_keys; }
    [[nodiscard]] const std::shared_ptr<KeyTap>& tap() const { return m_tap; }

    void start();
    void stop();
    [[nodiscard]] bool isInstalled() const { return m_installed; }

    // Whether a key-down is offered to the card's keys at all.
    static bool isOffered(quint64 keyCode, quint64 modifierFlags, bool synthetic);
    // The filter's decision for one key-down: true swallows it.
    bool handleKey(quint64 keyCode, quint64 modifierFlags);

private:
    AgentCardKeys& m_keys;
    std::shared_ptr<KeyTap> m_tap;
    bool m_installed = false;
};
