/*
 * Registers the shortcut chosen in the settings with the shared global hotkey facility and passes
 * on the presses and releases of its own id as signals. installHotKey gets the choice from
 * currentHotKey, which turns a preset or a recorded custom key into a key code, a modifier mask
 * and a label. A flag remembers whether a registration is held, so that it is given back once.
 */
#include "dictation/HotKeyManager.h"

#include "core/DictationSettings.h"
#include "core/Localization.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyNames.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"

#include <QMetaMethod>

#include <array>

HotKeyManager::HotKeyManager(quint32 hotKeyIdValue, std::shared_ptr<GlobalHotKeys> hotKeys, QObject* parent)
    : QObject(parent)
    , m_hotKeyIdValue(hotKeyIdValue)
    , m_hotKeys(std::move(hotKeys))
{
    // The facility signals every manager's shortcut; each manager answers only to its own id.
    connect(m_hotKeys.get(), &GlobalHotKeys::pressed, this, [this](quint32 id) {
        if (id == m_hotKeyIdValue)
            Q_EMIT keyDown();
    });
    connect(m_hotKeys.get(), &GlobalHotKeys::released, this, [this](quint32 id) {
        if (id == m_hotKeyIdValue)
            Q_EMIT keyUp();
    });
}

HotKeyManager::~HotKeyManager()
{
    unregisterHotKey();
}

// The old shortcut is released before the new one is requested, so when registration fails none is
// in force. Call it again after the settings change, since the choice is read only here.
bool HotKeyManager::installHotKey()
{
    const CurrentHotKey current = currentHotKey();
    unregisterHotKey();
    return registerHotKey(current.keyCode, current.modifiers);
}

bool HotKeyManager::registerHotKey(quint32 keyCode, quint32 modifiers)
{
    const auto result = m_hotKeys->registerHotKey(m_hotKeyIdValue, keyCode, modifiers);
    m_registered = result == GlobalHotKeys::RegisterResult::registered;
    if (m_registered)
        return true;
    switch (result) {
    case GlobalHotKeys::RegisterResult::conflict:
        qv::log(QStringLiteral(
            "registrazione hotkey fallita (status BadAccess) — probabilmente già in uso da un'altra app"));
        break;
    case GlobalHotKeys::RegisterResult::unknownKey:
        qv::log(QStringLiteral("hotkey: registrazione hotkey fallita (tasto %1 sconosciuto)").arg(keyCode));
        break;
    default:
        qv::log(QStringLiteral("hotkey: registrazione hotkey fallita (%1)").arg(m_hotKeys->unavailableReason()));
        break;
    }
    return false;
}

void HotKeyManager::unregisterHotKey()
{
    if (!m_registered)
        return;
    m_hotKeys->unregisterHotKey(m_hotKeyIdValue);
    m_registered = false;
}

SlotInventory HotKeyManager::slotInventory() const
{
    // isSignalConnected is protected in QObject, so the class has to make this check itself.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("HotKeyManager")
        .slot("keyDown", heard(&HotKeyManager::keyDown))
        .slot("keyUp", heard(&HotKeyManager::keyUp));
}

QList<HotKeyManager::Preset> HotKeyManager::hotKeyPresets(const std::optional<QString>& language)
{
    const QString space = translate(QStringLiteral("Spazio"), QStringLiteral("Space"), language);
    const auto preset = [](const QString& id, quint32 keyCode, quint32 modifiers, const QString& key) {
        return Preset { id, KeyNames::shortcut(modifiers, key), keyCode, modifiers };
    };
    // The first entry is the fallback in currentHotKey, so the order matters. The ids are compared
    // with the stored setting: renaming one would send users who chose it back to that fallback.
    return {
        preset(QStringLiteral("opt-space"), 49, KeyTable::carbonOption, space),
        preset(QStringLiteral("ctrl-opt-space"), 49, KeyTable::carbonControl | KeyTable::carbonOption, space),
        preset(QStringLiteral("cmd-shift-space"), 49, KeyTable::carbonCommand | KeyTable::carbonShift, space),
        preset(QStringLiteral("opt-backtick"), 50, KeyTable::carbonOption, QStringLiteral("` (backtick)")),
    };
}

HotKeyManager::CurrentHotKey HotKeyManager::currentHotKey(const std::optional<QString>& language)
{
    const QString preset = DictationSettings::hotkeyPreset();
    const qint64 customCode = DictationSettings::hotkeyCustomKeyCode();
    // The range check protects the cast to quint32 below: 4294967296 would wrap to key code 0. A
    // custom choice with a code outside the range, such as -1, falls through to the presets, where
    // "custom" matches no id and the first one is taken.
    if (preset == QStringLiteral("custom") && customCode >= 0 && customCode <= 0xffffffffLL) {
        const QString stored = DictationSettings::hotkeyCustomLabel();
        // A label recorded by an earlier version may carry the macOS glyphs: it is shown the way this platform names keys.
        const QString label
            = stored.isEmpty() ? QStringLiteral("⌨") + QString::number(customCode) : KeyNames::display(stored);
        const qint64 flags = DictationSettings::hotkeyCustomModifiers();
        // Negative flags become 0, because converting -1 to unsigned would set every bit and so
        // turn on all the modifiers.
        return { quint32(customCode), carbonModifiers(flags < 0 ? 0 : quint64(flags)), label, keyCaps(label) };
    }
    const auto presets = hotKeyPresets(language);
    Preset chosen = presets.first();
    for (const auto& p : presets)
        if (p.id == preset)
            chosen = p;
    return { chosen.keyCode, chosen.modifiers, chosen.label, keyCaps(chosen.label) };
}

// Keys in the list are accepted with or without modifiers. Any other key needs Command, Option or
// Control: Shift with Command leaves the Command bit after the mask, while Shift alone leaves 0
// and is refused.
bool HotKeyManager::isValidCustomHotKey(qint64 keyCode, quint64 modifierFlags)
{
    static constexpr std::array<qint64, 20> kFunctionKeys { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105,
        107, 113, 106, 64, 79, 80, 90 };
    if (keyCode < 0)
        return false;
    for (const qint64 f : kFunctionKeys)
        if (f == keyCode)
            return true;
    // Shift alone still types (a capital, a symbol): such a grab would steal text from every application.
    return (carbonModifiers(modifierFlags) & ~KeyTable::carbonShift) != 0;
}

// Maps the stored flag bits to the mask used for registration. Bits other than these four are
// dropped, so flags with none of them give 0.
quint32 HotKeyManager::carbonModifiers(quint64 flags)
{
    quint32 mask = 0;
    if (flags & KeyTable::flagCommand)
        mask |= KeyTable::carbonCommand;
    if (flags & KeyTable::flagOption)
        mask |= KeyTable::carbonOption;
    if (flags & KeyTable::flagControl)
        mask |= KeyTable::carbonControl;
    if (flags & KeyTable::flagShift)
        mask |= KeyTable::carbonShift;
    return mask;
}

QStringList HotKeyManager::keyCaps(const QString& label)
{
    return KeyNames::keyCaps(label);
}
