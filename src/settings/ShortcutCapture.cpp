/*
 * Turns key presses into the form in which shortcuts are stored and shown. A press that comes as a
 * key code with flags is masked first and labelled from the masked flags, so the label and the
 * flags agree. For presses known only as Qt key events, the other helpers supply a keysym and
 * flags, which the recorder turns into a key code before it asks for the same result. The
 * functions keep no state.
 */
#include "settings/ShortcutCapture.h"

#include "platform/KeyNames.h"
#include "platform/KeyTable.h"

namespace ShortcutCapture {

quint64 maskedFlags(quint64 flags, bool allowsOption)
{
    quint64 mask = KeyTable::flagShift | KeyTable::flagControl | KeyTable::flagCommand;
    if (allowsOption)
        mask |= KeyTable::flagOption;
    // A modifier that is not allowed is dropped, not refused: Control+Option+K without
    // allowsOption becomes Control+K.
    return flags & mask;
}

QString shortcutKeyLabel(int keyCode, quint64 flags)
{
    // KeyNames takes the modifiers as a different set of bits, so each flag is carried over by
    // itself.
    quint32 modifiers = 0;
    if (flags & KeyTable::flagControl)
        modifiers |= KeyTable::carbonControl;
    if (flags & KeyTable::flagOption)
        modifiers |= KeyTable::carbonOption;
    if (flags & KeyTable::flagShift)
        modifiers |= KeyTable::carbonShift;
    if (flags & KeyTable::flagCommand)
        modifiers |= KeyTable::carbonCommand;
    QString key;
    // The lookup takes an unsigned code, so a negative one must not reach it.
    if (keyCode >= 0) {
        const auto keysym = KeyTable::keysymForMacKeyCode(quint32(keyCode));
        // Latin-1 keysyms are their characters; the rest (Return, Tab, function keys) type none visible.
        if (keysym && ((*keysym >= 0x20 && *keysym <= 0x7e) || (*keysym >= 0xa0 && *keysym <= 0xff)))
            key = QString(QChar(char16_t(*keysym))).toUpper().trimmed();
    }
    // Space also ends up here: it passes the range check above, but trimming leaves nothing of it.
    if (key.isEmpty())
        key = QStringLiteral("⌨") + QString::number(keyCode);
    return KeyNames::shortcut(modifiers, key);
}

std::optional<Press> capture(int keyCode, quint64 flags, bool allowsOption)
{
    // Tested before the flags, so Escape with modifiers records nothing either.
    if (keyCode == escapeKeyCode)
        return std::nullopt;
    const quint64 masked = maskedFlags(flags, allowsOption);
    return Press { keyCode, masked, shortcutKeyLabel(keyCode, masked) };
}

bool isModifierKeysym(quint32 keysym)
{
    // Shift_L … Hyper_R, ISO_Level3_Shift and its kin, Mode_switch.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7e;
}

std::optional<quint32> keysymForQtKey(int qtKey)
{
    // Qt's codes for these keys are the ASCII characters with letters in upper case, while the
    // keysym of an unshifted letter is the lower-case one: K goes from 0x4b to 0x6b.
    if (qtKey >= 0x20 && qtKey <= 0x7e)
        return quint32(qtKey >= 'A' && qtKey <= 'Z' ? qtKey + ('a' - 'A') : qtKey);
    // Both numberings run without gaps here: F5 is 0xffbe + 4 = 0xffc2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20)
        return quint32(0xffbe + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Escape:
        return 0xff1b;
    // The modifiers get their left-hand keysyms, which isModifierKeysym recognises, so the
    // recorder passes over them.
    case Qt::Key_Shift:
        return 0xffe1;
    case Qt::Key_Control:
        return 0xffe3;
    case Qt::Key_Alt:
        return 0xffe9;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 0xffeb;
    default:
        return std::nullopt;
    }
}

quint64 flagsForQtModifiers(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= KeyTable::flagShift;
    if (modifiers & Qt::ControlModifier)
        flags |= KeyTable::flagControl;
    if (modifiers & Qt::AltModifier)
        flags |= KeyTable::flagOption;
    if (modifiers & Qt::MetaModifier)
        flags |= KeyTable::flagCommand;
    return flags;
}

} // namespace ShortcutCapture
