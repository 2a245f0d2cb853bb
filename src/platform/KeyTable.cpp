/*
 * Translates between Mac virtual key codes and X11 keysyms, and from Carbon modifier masks to X11
 * ones. Both key lookups scan the same two constant tables, kKeys and then kMoreKeys, in opposite
 * directions. No code or keysym occurs twice in them, so a code translated to a keysym comes back
 * as the same code.
 */
#include "platform/KeyTable.h"

#include <array>
#include <utility>

namespace KeyTable {
namespace {
// ANSI layout virtual key codes and the keysyms of the same keys.
constexpr std::array<std::pair<quint32, quint32>, 74> kKeys { {
    { 0, 'a' },
    { 1, 's' },
    { 2, 'd' },
    { 3, 'f' },
    { 4, 'h' },
    { 5, 'g' },
    { 6, 'z' },
    { 7, 'x' },
    { 8, 'c' },
    { 9, 'v' },
    { 11, 'b' },
    { 12, 'q' },
    { 13, 'w' },
    { 14, 'e' },
    { 15, 'r' },
    { 16, 'y' },
    { 17, 't' },
    { 18, '1' },
    { 19, '2' },
    { 20, '3' },
    { 21, '4' },
    { 22, '6' },
    { 23, '5' },
    { 24, '=' },
    { 25, '9' },
    { 26, '7' },
    { 27, '-' },
    { 28, '8' },
    { 29, '0' },
    { 30, ']' },
    { 31, 'o' },
    { 32, 'u' },
    { 33, '[' },
    { 34, 'i' },
    { 35, 'p' },
    { 36, 0xff0d },
    { 37, 'l' },
    { 38, 'j' },
    { 39, '\'' },
    { 40, 'k' },
    { 41, ';' },
    { 42, '\\' },
    { 43, ',' },
    { 44, '/' },
    { 45, 'n' },
    { 46, 'm' },
    { 47, '.' },
    { 48, 0xff09 },
    { 49, ' ' },
    { 50, '`' },
    { 51, 0xff08 },
    { 53, 0xff1b },
    { 122, 0xffbe },
    { 120, 0xffbf },
    { 99, 0xffc0 },
    { 118, 0xffc1 },
    { 96, 0xffc2 },
    { 97, 0xffc3 },
    { 98, 0xffc4 },
    { 100, 0xffc5 },
    { 101, 0xffc6 },
    { 109, 0xffc7 },
    { 103, 0xffc8 },
    { 111, 0xffc9 },
    { 105, 0xffca },
    { 107, 0xffcb },
    { 113, 0xffcc },
    { 106, 0xffcd },
    { 64, 0xffce },
    { 79, 0xffcf },
    { 80, 0xffd0 },
    { 90, 0xffd1 },
    { 123, 0xff51 },
    { 124, 0xff53 },
} };
// The size must equal the number of rows, here and in kKeys: a larger one would add { 0, 0 }
// pairs, and keysym 0 would then be found as key code 0, the A key.
constexpr std::array<std::pair<quint32, quint32>, 9> kMoreKeys { {
    { 114, 0xff63 }, // Help on the Mac keyboard, Insert on a PC one
    { 125, 0xff54 },
    { 126, 0xff52 },
    { 115, 0xff50 },
    { 119, 0xff57 },
    { 116, 0xff55 },
    { 121, 0xff56 },
    { 117, 0xffff },
    { 76, 0xff8d },
} };
} // namespace

// An unlisted code, such as 10, gives nullopt. Callers must test the optional itself when
// translating back, because 0 is a valid key code.
std::optional<quint32> keysymForMacKeyCode(quint32 macKeyCode)
{
    for (const auto& [code, sym] : kKeys)
        if (code == macKeyCode)
            return sym;
    for (const auto& [code, sym] : kMoreKeys)
        if (code == macKeyCode)
            return sym;
    return std::nullopt;
}

std::optional<quint32> macKeyCodeForKeysym(quint32 keysym)
{
    // The tables list letters in lower case only, so capitals are folded first: 'K' (0x4B) becomes
    // 'k' (0x6B) and finds code 40. Other shifted symbols are not folded; '!' gives nullopt
    // although '1' is listed.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto& [code, sym] : kKeys)
        if (sym == keysym)
            return code;
    for (const auto& [code, sym] : kMoreKeys)
        if (sym == keysym)
            return code;
    return std::nullopt;
}

// Bits other than these four are dropped, so a mask without any of them gives 0.
quint32 x11ModifiersForCarbon(quint32 carbonModifiers)
{
    quint32 mask = 0;
    if (carbonModifiers & carbonCommand)
        mask |= x11Super;
    if (carbonModifiers & carbonShift)
        mask |= x11Shift;
    if (carbonModifiers & carbonOption)
        mask |= x11Alt;
    if (carbonModifiers & carbonControl)
        mask |= x11Control;
    return mask;
}

std::vector<quint32> modifierKeysymsForCarbon(quint32 carbonModifiers)
{
    // XK_Control_L, XK_Shift_L, XK_Alt_L, XK_Super_L.
    static constexpr std::array<std::pair<quint32, quint32>, 4> kKeys { { { x11Control, 0xffe3 },
        { x11Shift, 0xffe1 }, { x11Alt, 0xffe9 }, { x11Super, 0xffeb } } };
    // Going through the X11 mask keeps this list in step with x11ModifiersForCarbon(). The result
    // follows the order of the local table, whatever the input: Command with Shift gives 0xffe1,
    // then 0xffeb. No modifiers give an empty vector.
    const quint32 x11 = x11ModifiersForCarbon(carbonModifiers);
    std::vector<quint32> keysyms;
    for (const auto& [mask, keysym] : kKeys)
        if (x11 & mask)
            keysyms.push_back(keysym);
    return keysyms;
}

} // namespace KeyTable
