#pragma once

#include "core/SlotInventory.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class GlobalHotKeys;

// One system-wide shortcut and its presses and releases, plus the catalogue of built-in dictation
// shortcuts and the reading of the chosen one from the defaults.
class HotKeyManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HotKeyManager)
public:
    struct Preset {
        QString id;
        QString label;
        quint32 keyCode = 0; // macOS virtual key code
        quint32 modifiers = 0; // Carbon mask
    };
    struct CurrentHotKey {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        QString label;
        QStringList keyCaps;
    };

    static constexpr quint32 dictationHotKeyId = 1;
    static constexpr quint32 voiceToAgentHotKeyId = 42;
    static constexpr quint32 agentCardHotKeyId = 43;

    // hotKeys: the desktop's global shortcuts, which its owner was given.
    HotKeyManager(quint32 hotKeyIdValue, std::shared_ptr<GlobalHotKeys> hotKeys, QObject* parent = nullptr);
    ~HotKeyManager() override;

    // Registers the current shortcut in place of the one registered before; false when refused.
    [[nodiscard]] bool installHotKey();
    [[nodiscard]] bool registerHotKey(quint32 keyCode, quint32 modifiers);
    void unregisterHotKey();
    [[nodiscard]] bool isRegistered() const { return m_registered; }
    [[nodiscard]] quint32 hotKeyIdValue() const { return m_hotKeyIdValue; }
    // The global shortcuts it registers with, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<GlobalHotKeys>& hotKeys() const { return m_hotKeys; }

    // The presets' labels are translated when the list is made (the UI language unless one is given).
    [[nodiscard]] static QList<Preset> hotKeyPresets(const std::optional<QString>& language = std::nullopt);
    [[nodiscard]] static CurrentHotKey currentHotKey(const std::optional<QString>& language = std::nullopt);
    // A function key alone, or any key with Control, Option or Command (Shift may be added to them).
    [[nodiscard]] static bool isValidCustomHotKey(qint64 keyCode, quint64 modifierFlags);
    [[nodiscard]] static quint32 carbonModifiers(quint64 modifierFlags);
    [[nodiscard]] static QStringList keyCaps(const QString& label);

    // Whether anyone hears the presses and releases, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // The shortcut went down or up (main thread).
    void keyDown();
    void keyUp();

private:
    quint32 m_hotKeyIdValue;
    std::shared_ptr<GlobalHotKeys> m_hotKeys;
    bool m_registered = false;
};
