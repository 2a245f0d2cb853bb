#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// The stored shortcut forms (macOS virtual key codes, Carbon masks, NSEvent modifier flags) and
// their X11 counterparts: Option = Alt (Mod1), Command = Super (Mod4), Control = Control.
namespace KeyTable {

// Carbon modifier bits, as the defaults keep them.
inline constexpr quint32 carbonCommand = 0x100;
inline constexpr quint32 carbonShift = 0x200;
inline constexpr quint32 carbonOption = 0x800;
inline constexpr quint32 carbonControl = 0x1000;

// NSEvent modifier flags, as the recorded custom shortcut keeps them.
inline constexpr quint64 flagCapsLock = 1u << 16;
inline constexpr quint64 flagShift = 1u << 17;
inline constexpr quint64 flagControl = 1u << 18;
inline constexpr quint64 flagOption = 1u << 19;
inline constexpr quint64 flagCommand = 1u << 20;
inline constexpr quint64 flagFunction = 1u << 23;

// X11 modifier mask bits (the values of ShiftMask, LockMask, ControlMask, Mod1Mask, Mod2Mask, Mod4Mask).
inline constexpr quint32 x11Shift = 1u << 0;
inline constexpr quint32 x11Lock = 1u << 1;
inline constexpr quint32 x11Control = 1u << 2;
inline constexpr quint32 x11Alt = 1u << 3;
inline constexpr quint32 x11NumLock = 1u << 4;
inline constexpr quint32 x11Super = 1u << 6;

// The X11 keysym of a macOS virtual key code; none for keys the table does not know.
[[nodiscard]] std::optional<quint32> keysymForMacKeyCode(quint32 macKeyCode);
// The macOS virtual key code of an X11 keysym (letters in either case); none when unknown.
[[nodiscard]] std::optional<quint32> macKeyCodeForKeysym(quint32 keysym);
// Carbon modifier mask to X11 modifier mask.
[[nodiscard]] quint32 x11ModifiersForCarbon(quint32 carbonModifiers);
// The keysyms of the left-hand modifier keys a Carbon modifier mask holds, in the order a typer presses them
// (Control, Shift, Alt, Super).
[[nodiscard]] std::vector<quint32> modifierKeysymsForCarbon(quint32 carbonModifiers);

} // namespace KeyTable
