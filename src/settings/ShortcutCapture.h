#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the key recorder makes of one key press, in the stored forms: the macOS virtual key code (the key
// table's), the modifier flags as keyboard-event bits, and the label shown for the combination.
namespace ShortcutCapture {

inline constexpr int escapeKeyCode = 53;

struct Press {
    int keyCode = -1; // -1: a key the key table does not know
    quint64 flags = 0;
    QString label;
    bool operator==(const Press&) const = default;
};

// Shift, Control, Option and Command only, and Option only when allowed; Caps Lock, the function-key and
// numeric-pad flags never count.
[[nodiscard]] quint64 maskedFlags(quint64 flags, bool allowsOption);
// The flags' names and the key's character ignoring modifiers, upper-cased and trimmed, as this platform writes
// a shortcut ("Ctrl+Alt+K"); "⌨" and the key code for the key when it types no visible character.
[[nodiscard]] QString shortcutKeyLabel(int keyCode, quint64 flags);
// A press as the recorder reports it; none for Escape (it only ends the recording).
[[nodiscard]] std::optional<Press> capture(int keyCode, quint64 flags, bool allowsOption);
// Keysyms of modifier keys alone (Shift, Control, Alt, Super, their lock and level shifts): never a shortcut.
[[nodiscard]] bool isModifierKeysym(quint32 keysym);
// The keysym of a Qt key where the platform gives none (the offscreen platform): Latin keys, function keys,
// Return, Tab, Backspace and Escape.
[[nodiscard]] std::optional<quint32> keysymForQtKey(int qtKey);
// Qt's modifier bits as keyboard-event flags (Alt is Option, Meta/Super is Command).
[[nodiscard]] quint64 flagsForQtModifiers(Qt::KeyboardModifiers modifiers);

} // namespace ShortcutCapture
